#!/usr/bin/env bash
# Frame-time and memory benchmark of the plugin through ffgl-render: a 1080p and a 4K
# still, with the defaults and with every analysis feature on. Numbers depend on the GL
# driver (Mesa's llvmpipe renders on the CPU); compare runs on one machine only.
# Usage: scripts/bench.sh [BUILD_DIR]   (FRAMES=N changes the frames per run, default 10)
set -euo pipefail

build="${1:-build}"
render="$build/ffgl-render"
plugin="$build/QoriCindervale.so"
frames="${FRAMES:-10}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for f in "$render" "$plugin"; do
  [ -e "$f" ] || { echo "bench: $f is missing; run 'make build' first" >&2; exit 1; }
done

features=(--set "Motion Mode=Motion" --set "Scope=Person" --set "Studio 3D=0.6" --set "Volume 3D=0.5")
for size in 1920x1080 3840x2160; do
  ffmpeg -v error -y -f lavfi -i "testsrc2=s=$size" -frames:v 1 "$work/in.png"
  for mode in defaults features; do
    extra=()
    [ "$mode" = features ] && extra=("${features[@]}")
    line=$( { /usr/bin/time -f "peak memory %M KiB" "$render" "$plugin" -i "$work/in.png" --frames "$frames" \
      --stats "${extra[@]}" -o "$work/out.png"; } 2>&1 | tr '\n' ' ')
    echo "$size $mode: ${line#ffgl-render: }"
  done
done
