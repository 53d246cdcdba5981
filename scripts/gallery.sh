#!/usr/bin/env bash
# Regenerates the picture gallery in docs/gallery/: the grade before/after, and one frame
# per debris material, all rendered from the built-in demo clip through the plugin.
# Usage: scripts/gallery.sh [BUILD_DIR]   (default: build)
set -euo pipefail

build="${1:-build}"
render="$build/ffgl-render"
plugin="$build/QoriCindervale.so"
gallery="docs/gallery"
size="${GALLERY_SIZE:-256x144}"
fps=30
frames=40  # about 1.3 s into the clip: the figure is still walking and shedding debris
background="0x2a2a2e"

for f in "$render" "$plugin"; do
  [ -e "$f" ] || { echo "gallery: $f is missing; run 'make build' first" >&2; exit 1; }
done
mkdir -p "$gallery"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Puts a rendered PNG over the dark background (transparency reads badly in most viewers).
flatten() {
  ffmpeg -v error -y -f lavfi -i "color=c=$background" -i "$1" \
    -filter_complex "[0][1]scale2ref[bg][pic];[bg][pic]overlay=format=auto" -frames:v 1 -update 1 "$2"
}

echo "gallery: grade before/after"
"$render" "$plugin" --size "$size" --fps "$fps" --frames "$frames" --compare -o "$work/grade.png"
flatten "$work/grade.png" "$gallery/grade_before_after.png"

materials=("Fragment" "Solid" "Leaf Paper" "Water" "Viscous" "Gas Fire" "Light" "Sparks" "Sand Dust" "Digital")
for material in "${materials[@]}"; do
  slug="$(echo "$material" | tr 'A-Z ' 'a-z_')"
  echo "gallery: material $material"
  "$render" "$plugin" --size "$size" --fps "$fps" --frames "$frames" \
    --set "Material=$material" --set "Debris=1" -o "$work/$slug.png"
  flatten "$work/$slug.png" "$gallery/material_$slug.png"
done

echo "gallery: $(ls "$gallery"/*.png | wc -l) pictures in $gallery"
