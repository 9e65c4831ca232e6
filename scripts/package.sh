#!/usr/bin/env bash
# Builds the Debian package of Corvalin from this checkout and prints the package's path as the
# last line; everything else goes to standard error.
# Usage: package.sh [build folder, default build-package]
set -euo pipefail
build_dir=$(realpath -m "${1:-$(dirname "$0")/../build-package}")
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh >&2

# Debian's own compiler and linker flags: fortified libc calls, stack protector, full RELRO and
# immediate binding. -g is left out because the package ships the program stripped.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DCORVALIN_BUILD_UI=ON -DBUILD_TESTING=OFF -DCORVALIN_BUILD_BENCH=OFF \
      -DCORVALIN_BUILD_FUZZ=OFF \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >&2
cmake --build "$build_dir" -j"$(nproc)" >&2

# A fresh output folder, so the one package in it is the one just built.
out_dir=$build_dir/package
rm -rf "$out_dir"
cpack --config "$build_dir/CPackConfig.cmake" -B "$out_dir" >&2
rm -rf "$out_dir/_CPack_Packages"
packages=("$out_dir"/*.deb)
if [[ ${#packages[@]} -ne 1 || ! -f ${packages[0]} ]]; then
    echo "expected one package in $out_dir" >&2
    exit 1
fi
echo "${packages[0]}"
