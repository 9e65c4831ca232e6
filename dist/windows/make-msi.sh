#!/usr/bin/env bash
# Makes the Windows installer from a cross-built Windows build folder: stages the build with
# `cmake --install` and runs wixl on corvalin.wxs with what the build says of the program
# (corvalin-msi.defines, written by cmake/Windows.cmake). scripts/package-windows.sh calls it.
# Usage: make-msi.sh <build folder> <output .msi>
set -euo pipefail
if [[ $# -ne 2 ]]; then
    echo "usage: $0 <Windows build folder> <output .msi>" >&2
    exit 2
fi
build_dir=$(realpath "$1")
output=$(realpath -m "$2")
here=$(dirname "$(realpath "$0")")
defines_file=$build_dir/corvalin-msi.defines
if [[ ! -f $defines_file ]]; then
    echo "$build_dir is not a Windows build of the program: no corvalin-msi.defines" >&2
    exit 1
fi

# A fresh stage, so only what this build installs goes into the package.
stage=$build_dir/msi-stage
rm -rf "$stage"
cmake --install "$build_dir" --prefix "$stage" --strip >&2
program=$stage/bin/corvalin.exe
if [[ ! -f $program ]]; then
    echo "the build installed no bin/corvalin.exe" >&2
    exit 1
fi

# wixl looks files up relative to its working folder and takes no absolute paths, so what the
# package holds besides the staged program is copied into the stage too.
declare -A value
while IFS='=' read -r name rest; do
    [[ -n $name ]] && value[$name]=$rest
done <"$defines_file"
cp "${value[IconFile]}" "$stage/corvalin.ico"
cp "${value[LicenseFile]}" "$stage/LICENSE.txt"

# Windows Installer compares three fields of a version. wixl leaves out the "up to and
# including" flag of an upgrade's version range, so the range of builds this one replaces ends
# below the next patch version instead: every older build and every build of this version.
IFS=. read -r major minor patch <<<"${value[Version]}"

mkdir -p "$(dirname "$output")"
cd "$stage"
wixl --arch x64 -D "Version=${value[Version]}" -D "Publisher=${value[Publisher]}" \
     -D ProgramFile=bin/corvalin.exe -D IconFile=corvalin.ico -D LicenseFile=LICENSE.txt \
     -D "Description=${value[Description]}" \
     -D "UpgradeBelow=$major.$minor.$((patch + 1))" -o "$output" "$here/corvalin.wxs" >&2

# The shortcut's description in the user's display language: the program's string table holds it
# in every language it is translated into, and Windows reads it from there when the shortcut names
# it. wixl has no attribute for these two columns, so they are set in the package it made.
description_id=$(sed -n 's/^#define CORVALIN_SHORTCUT_DESCRIPTION \([0-9][0-9]*\).*/\1/p' \
                 "$here/resource-ids.h")
msibuild "$output" -q "UPDATE \`Shortcut\` SET \`DescriptionResourceDLL\` = '[#corvalin.exe]', \
\`DescriptionResourceId\` = $description_id WHERE \`Shortcut\` = 'StartMenuShortcut'" >&2
