#!/usr/bin/env bash
# Installs, with apt-get, what Corvalin needs that this machine lacks:
#   install-deps.sh run              what building and running the program needs (scripts/run.sh);
#   install-deps.sh windows-package  what making the Windows installer needs
#                                    (scripts/package-windows.sh);
#   install-deps.sh                  all of that and everything the tests, the benchmarks, the
#                                    fuzzing and the builds for other platforms need
#                                    (scripts/test.sh).
set -euo pipefail

# gettext's msgfmt and msgen compile the translations into the program, with Python.
run_packages=(
    cmake g++ make python3 gettext
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev fonts-dejavu-core
)
# The cross compiler, wixl and msitools' msibuild, CMake, Python for the icon, the window designs
# and the translations (with gettext), ImageMagick for the About box's bitmaps.
windows_package_packages=(cmake make python3 gettext g++-mingw-w64-x86-64-posix wixl msitools
                          imagemagick)
test_packages=(
    pkg-config python3
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool xclip x11-utils imagemagick
    openbox qt6-gtk-platformtheme dbus dbus-daemon at-spi2-core python3-pyatspi
    weston qt6-wayland
    appstream desktop-file-utils librsvg2-bin
    clang-14 libclang-rt-14-dev
    dpkg-dev file lintian
    googletest g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64-posix wine wine64 locales
    bindfs e2fsprogs weston qt6-wayland wixl msitools inotify-tools strace
)

case "${1:-all}" in
    run) packages=("${run_packages[@]}") ;;
    windows-package) packages=("${windows_package_packages[@]}") ;;
    all) packages=("${run_packages[@]}" "${windows_package_packages[@]}" "${test_packages[@]}") ;;
    *)
        echo "usage: $0 [run|windows-package]" >&2
        exit 2
        ;;
esac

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
if [[ "${1:-all}" == all ]] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

