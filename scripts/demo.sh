#!/usr/bin/env bash
# Renders the built-in demo clip through the plugin into out/: the graded frames, a
# before/after contact sheet and a before/after MP4.
# Usage: scripts/demo.sh [BUILD_DIR]   (default: build; DEMO_SIZE=WxH changes the size)
set -euo pipefail

build="${1:-build}"
render="$build/ffgl-render"
plugin="$build/QoriCindervale.so"
out="out"
size="${DEMO_SIZE:-384x216}"
fps=30
background="0x2a2a2e"

for f in "$render" "$plugin"; do
  [ -e "$f" ] || { echo "demo: $f is missing; run 'make build' first" >&2; exit 1; }
done

# The plugin as a host sees it: its information and parameter table.
"$render" "$plugin" --list

rm -rf "$out/compare" "$out/frames"
mkdir -p "$out/compare" "$out/frames"

# One pass through the plugin: input and output side by side, with motion reveal on and
# debris in the effect's own material. Debris breaks off a keyed subject, so Scope goes to
# Person: the demo figure's alpha is the key (at Full Frame nothing would spawn).
"$render" "$plugin" --size "$size" --fps "$fps" --set "Material=Auto" --set "Debris=0.8" \
  --set "Scope=Person" --set "Motion Mode=Motion" --compare -o "$out/compare/compare_%04d.png"

width="${size%x*}"
height="${size#*x}"
# The graded frames alone are the right halves.
ffmpeg -v error -y -start_number 0 -i "$out/compare/compare_%04d.png" \
  -vf "crop=$width:$height:$width:0" -start_number 0 "$out/frames/frame_%04d.png"

# Contact sheet: six moments of the clip (walking, stopping, swinging), before | after,
# over a dark background so the transparent surround reads as such.
ffmpeg -v error -y -start_number 0 -i "$out/compare/compare_%04d.png" \
  -vf "select='not(mod(n\,20))',tile=2x3:padding=6:margin=6:color=0x00000000" \
  -frames:v 1 -update 1 "$out/contact_tiles.png"
ffmpeg -v error -y -f lavfi -i "color=c=$background" -i "$out/contact_tiles.png" \
  -filter_complex "[0][1]scale2ref[bg][sheet];[bg][sheet]overlay=format=auto" \
  -frames:v 1 -update 1 "$out/contact_sheet.png"
rm -f "$out/contact_tiles.png"

# The clip itself, before | after, over the same background.
ffmpeg -v error -y -framerate "$fps" -start_number 0 -i "$out/compare/compare_%04d.png" \
  -f lavfi -i "color=c=$background:r=$fps" \
  -filter_complex "[1][0]scale2ref[bg][clip];[bg][clip]overlay=format=auto:shortest=1,pad=ceil(iw/2)*2:ceil(ih/2)*2,format=yuv420p" \
  "$out/demo.mp4"

echo "demo: $(ls "$out/frames" | wc -l) frames in $out/frames, $out/contact_sheet.png, $out/demo.mp4"
