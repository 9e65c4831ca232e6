#!/usr/bin/env bash
# Installs, with apt-get, whatever Corvalin needs to build, test and run that this machine lacks.
set -euo pipefail

packages=(
    cmake g++ make pkg-config python3
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    xvfb xauth xdotool xclip x11-utils imagemagick fonts-dejavu-core
    openbox qt6-gtk-platformtheme dbus dbus-daemon at-spi2-core python3-pyatspi
    appstream desktop-file-utils librsvg2-bin
    clang-14 libclang-rt-14-dev
    dpkg-dev file lintian
    googletest g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64-posix wine wine64
    bindfs e2fsprogs
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
