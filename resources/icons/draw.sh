#!/usr/bin/env bash
# Draws the toolbar's own icons, used where the desktop's icon theme has none (always on Windows).
# 48 by 48 pixels, transparent; Qt scales them to the toolbar's size. Run it here after a change:
#   ./draw.sh
set -euo pipefail
cd "$(dirname "$0")"

ink='#37474f'
draw() {  # file, then ImageMagick drawing options
  local file=$1
  shift
  convert -size 48x48 xc:none "$@" -strip "$file"
}

draw rule-add.png -fill '#2e7d32' -draw 'roundrectangle 20,6 28,42 2,2' -draw 'roundrectangle 6,20 42,28 2,2'
draw rule-remove.png -fill '#c62828' -draw 'roundrectangle 6,20 42,28 2,2'
# A pencil from the lower left to the upper right.
draw rule-edit.png -fill '#f9a825' -stroke "$ink" -strokewidth 2 -draw 'polygon 10,32 32,10 38,16 16,38' \
  -fill "$ink" -draw 'polygon 10,32 16,38 6,42' -fill '#e57373' -draw 'polygon 32,10 35,7 41,13 38,16'
draw sorting-toggle.png -fill '#1565c0' -draw 'polygon 12,6 40,24 12,42'
# Shown instead while sorting runs: a style sheet theme draws a checked button like the others.
draw sorting-stop.png -fill '#c62828' -draw 'roundrectangle 10,10 38,38 4,4'
# Run once: a bolt.
draw rules-run.png -fill '#ef6c00' -stroke "$ink" -strokewidth 1.5 -draw 'polygon 28,4 10,27 22,27 18,44 38,19 26,19 30,4'
# A switch: a track with its knob at the right.
draw rule-toggle.png -fill '#66bb6a' -stroke "$ink" -strokewidth 2 -draw 'roundrectangle 4,14 44,34 10,10' \
  -fill white -draw 'circle 34,24 34,16'
folder='polygon 4,12 18,12 22,16 44,16 44,40 4,40'
draw folder-default.png -fill '#e0a030' -stroke "$ink" -strokewidth 2 -draw "$folder" \
  -fill '#1565c0' -stroke none -draw 'polygon 24,20 27,27 34,27 28,31 30,38 24,34 18,38 20,31 14,27 21,27'
draw folders-create.png -fill '#e0a030' -stroke "$ink" -strokewidth 2 -draw "$folder" \
  -fill '#2e7d32' -stroke none -draw 'rectangle 22,20 26,36' -draw 'rectangle 16,26 32,30'
# A page with a folded corner and a type label on it.
draw file-types.png -fill white -stroke "$ink" -strokewidth 2 -draw 'polygon 10,4 30,4 40,14 40,44 10,44' \
  -fill '#cfd8dc' -draw 'polygon 30,4 30,14 40,14' -fill '#1565c0' -stroke none -draw 'roundrectangle 6,24 34,36 3,3'
