#!/usr/bin/env bash
# Renders the logo and the program icon from their SVG sources into the PNGs that are committed
# beside them, so that building never needs an SVG renderer. Run it after editing an SVG.
set -euo pipefail
cd "$(dirname "$0")/.."

app_id=org.corvalin.Corvalin
icons=dist/icons/hicolor

command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }

rsvg-convert --width 297 --height 57 res/logo.svg --output res/logo.png
# Twice the size, for screens that draw two device pixels to the window's one.
rsvg-convert --width 594 --height 114 res/logo.svg --output res/logo@2x.png

# The sizes a desktop looks up in the hicolor theme before it falls back to scaling.
for size in 16 24 32 48 64 128 256; do
    mkdir -p "$icons/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" res/icon.svg --output "$icons/${size}x${size}/apps/$app_id.png"
done
mkdir -p "$icons/scalable/apps"
cp res/icon.svg "$icons/scalable/apps/$app_id.svg"
