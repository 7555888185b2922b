#!/usr/bin/env bash
# Renders the PNG sizes of the icon theme from org.lorivex.Lorivex.svg (rsvg-convert,
# Debian's librsvg2-bin); run it after changing the SVG and commit the PNGs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" -o "org.lorivex.Lorivex-$size.png" org.lorivex.Lorivex.svg
done
