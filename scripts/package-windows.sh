#!/usr/bin/env bash
# Builds the Windows installer of Corvalin from this checkout: cross-builds the Windows program
# with Debian's mingw-w64, stages it with `cmake --install` and makes an MSI with wixl
# (dist/windows/make-msi.sh). Prints the .msi's path as the last line; everything else goes to
# standard error.
# Usage: package-windows.sh [build folder, default build-package-windows]
set -euo pipefail
build_dir=$(realpath -m "${1:-$(dirname "$0")/../build-package-windows}")
cd "$(dirname "$0")/.."

# Only what this needs, and only what is missing.
bash scripts/install-deps.sh windows-package >&2

# On Windows the windows are the program's own Win32 front end (win32/).
cmake -S . -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
      -DCMAKE_BUILD_TYPE=Release -DCORVALIN_BUILD_UI=ON -DBUILD_TESTING=OFF \
      -DCORVALIN_BUILD_BENCH=OFF -DCORVALIN_BUILD_FUZZ=OFF >&2
if ! cmake --build "$build_dir" -j"$(nproc)" --target corvalin >&2; then
    echo "The Windows program did not build (its target is corvalin, in win32/)." >&2
    exit 1
fi

version=$(sed -n 's/^Version=//p' "$build_dir/corvalin-msi.defines")
msi=$build_dir/package/corvalin-$version-x64.msi
rm -rf "$build_dir/package"
bash dist/windows/make-msi.sh "$build_dir" "$msi"
echo "$msi"
