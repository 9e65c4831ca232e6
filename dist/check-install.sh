#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR with prefix /usr and checks that every file landed
# where a desktop looks for it, and that the names the files use for one another agree.
# Usage: check-install.sh <cmake> <build dir> <app id> <yes|no: the program is built>
set -euo pipefail
cmake=$1 build_dir=$2 app_id=$3 expects_program=$4

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR="$stage" "$cmake" --install "$build_dir" --prefix /usr >"$stage/install.log" \
    || { cat "$stage/install.log" >&2; echo "FAIL: cmake --install failed" >&2; exit 1; }
usr=$stage/usr

desktop=$usr/share/applications/$app_id.desktop
metainfo=$usr/share/metainfo/$app_id.metainfo.xml
[[ -f $desktop ]] || fail "no desktop entry at ${desktop#"$stage"}"
[[ -f $metainfo ]] || fail "no metainfo at ${metainfo#"$stage"}"

# A PNG's IHDR chunk holds the width and height as big-endian 32-bit numbers at bytes 16 to 23.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3*256+$4, $7*256+$8 }'; }
for size in 16 24 32 48 64 128 256; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    if [[ ! -f $icon ]]; then
        fail "no icon at ${icon#"$stage"}"
    elif [[ $(png_size "$icon") != "${size}x${size}" ]]; then
        fail "${icon#"$stage"} is $(png_size "$icon"), not ${size}x${size}"
    fi
done
[[ -f $usr/share/icons/hicolor/scalable/apps/$app_id.svg ]] || fail "no scalable icon"

# The desktop finds the icon by the entry's Icon name and starts the entry's Exec on the PATH.
if [[ -f $desktop ]]; then
    icon_name=$(sed -n 's/^Icon=//p' "$desktop")
    [[ $icon_name == "$app_id" ]] || fail "desktop entry names icon '$icon_name', installed as '$app_id'"
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    if [[ $expects_program == yes ]]; then
        [[ -x $usr/bin/$exec_name ]] || fail "desktop entry starts '$exec_name', not an executable in /usr/bin"
    fi
fi
if [[ -f $metainfo ]] && ! grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo"; then
    fail "metainfo does not launch $app_id.desktop"
fi

# The same check a software centre's catalogue builder makes on an installed tree.
appstreamcli validate-tree --no-net "$usr" >"$stage/tree.log" 2>&1 \
    || { cat "$stage/tree.log" >&2; fail "appstreamcli validate-tree rejected the installed tree"; }

if ((failures > 0)); then
    echo "--- installed files:" >&2
    (cd "$stage" && find . -type f | sort) >&2
    exit 1
fi
echo "installed and checked: $(cd "$stage" && find . -type f ! -name '*.log' | wc -l) files"
