#!/usr/bin/env bash
# Renders the hicolor PNG icons from the SVG icons (needs rsvg-convert, package librsvg2-bin). The PNGs
# are committed, so that neither the build nor the package needs the renderer.
set -euo pipefail
cd "$(dirname "$0")"
for icon in veritan veritan-photoview; do
  for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$size"
    rsvg-convert -w "$size" -h "$size" "$icon.svg" -o "$size/$icon.png"
  done
done
