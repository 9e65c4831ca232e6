#!/usr/bin/env bash
# Installs, with apt-get, whatever Corvalin needs to build, test and run that this machine lacks.
set -euo pipefail

packages=(
    cmake g++ make pkg-config python3
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    xvfb xauth xdotool xclip x11-utils imagemagick fonts-dejavu-core
    openbox qt6-gtk-platformtheme dbus dbus-daemon at-spi2-core python3-pyatspi
    weston qt6-wayland
    appstream desktop-file-utils librsvg2-bin
    wixl msitools
    clang-14 libclang-rt-14-dev
    dpkg-dev file lintian
    googletest g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64-posix wine wine64 locales
)

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

# wine takes the Windows user locale from LANG only where the C library has that locale: the
# Windows program's comma test runs in German.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

