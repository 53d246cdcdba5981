#!/usr/bin/env bash
# Regenerates every picture in docs/gallery/, all rendered through the plugin by ffgl-render:
#   hero_coffee.png          a photograph before | after the default grade (README)
#   debris_demo.png          the demo clip's swing throwing pieces, before | after (README)
#   grade_before_after.png   the demo figure before | after the grade
#   param_<name>.png         one labelled pair per parameter (docs/parameters.md)
#   material_<name>.png      one frame per debris material, pieces in flight
# The photographs come from Debian's python3-skimage data folder (installed when missing);
# docs/parameters.md names each one with its terms.
# Usage: scripts/gallery.sh [BUILD_DIR]   (default: build)
set -euo pipefail

build="${1:-build}"
render="$build/ffgl-render"
plugin="$build/QoriCindervale.so"
gallery="docs/gallery"
background="0x2a2a2e"
photo_width=360    # the per-parameter photographs, wide enough to see the grade
clip_size=384x216  # the demo clip; figure pictures are cut to a square around the figure
clip_fps=15        # every step of the plugin is frame-rate independent; fewer frames, same moment
# Moments of the demo clip: first second, frame count up to the moment, and where the
# figure stands then (its left edge in a 216-pixel square cut). Starting late keeps the
# gallery quick; the fields warm up in two frames and debris needs only a second of it.
walk=(0.4 9 23)     # 0.93 s: mid-stride
throw=(2.0 18 82)   # 3.13 s: both arms flung up, pieces in flight

for f in "$render" "$plugin"; do
  [ -e "$f" ] || { echo "gallery: $f is missing; run 'make build' first" >&2; exit 1; }
done

# The sample photographs: Debian ships them in python3-skimage's data folder.
install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "gallery: installing ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "gallery: install ${missing[*]} (needs root)" >&2; exit 1; }
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || true
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
install_packages python3-skimage fonts-dejavu-core fontconfig  # photographs; the labels' font
photos="$(dirname "$(dpkg -L python3-skimage | grep '/skimage/data/coffee\.png$' | head -n 1)")"
for name in coffee astronaut; do
  [ -e "$photos/$name.png" ] || { echo "gallery: $photos/$name.png is missing" >&2; exit 1; }
done
font="$(fc-match -f '%{file}' 'DejaVu Sans:bold' 2>/dev/null || true)"

mkdir -p "$gallery"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Inputs: the photographs at the guide's size (the hero uses coffee at its own 600 x 400).
ffmpeg -v error -y -i "$photos/coffee.png" -vf "scale=$photo_width:-2" "$work/coffee.png"
ffmpeg -v error -y -i "$photos/astronaut.png" -vf "scale=$photo_width:-2" "$work/astronaut.png"
cp "$photos/coffee.png" "$work/coffee_full.png"

# Puts a rendered PNG over the dark background (transparency reads badly in most viewers).
flatten() {
  ffmpeg -v error -y -f lavfi -i "color=c=$background" -i "$1" \
    -filter_complex "[0][1]scale2ref[bg][pic];[bg][pic]overlay=format=auto" -frames:v 1 -update 1 "$2"
}

# Writes TEXT in the upper left corner of a picture.
label() {
  local in="$1" text="$2" out="$3"
  if [ -z "$font" ]; then cp "$in" "$out"; return; fi
  printf '%s' "$text" > "$work/label.txt"
  ffmpeg -v error -y -i "$in" -vf "drawtext=fontfile=$font:textfile=$work/label.txt:expansion=none:x=6:y=6:fontsize=13:fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=4" \
    -frames:v 1 -update 1 "$out"
}

# One render of SOURCE with "Name=value" settings separated by ';'. SOURCE is a photograph
# name (two frames of the still), "walk" or "throw" (a square around the figure at that
# moment of the demo clip) or "throw_wide" (the whole frame, for debris).
render_one() {
  local source="$1" settings="$2" out="$3"
  local args=("$render" "$plugin") crop=""
  case "$source" in
    walk) args+=(--size "$clip_size" --fps "$clip_fps" --start "${walk[0]}" --frames "${walk[1]}")
      crop="crop=216:216:${walk[2]}:0" ;;
    throw) args+=(--size "$clip_size" --fps "$clip_fps" --start "${throw[0]}" --frames "${throw[1]}")
      crop="crop=216:216:${throw[2]}:0" ;;
    throw_wide) args+=(--size "$clip_size" --fps "$clip_fps" --start "${throw[0]}" --frames "${throw[1]}") ;;
    *) args+=(-i "$work/$source.png" --frames 2) ;;
  esac
  local IFS=';'
  for s in $settings; do args+=(--set "$s"); done
  "${args[@]}" -o "$work/raw.png"
  if [ -n "$crop" ]; then
    ffmpeg -v error -y -i "$work/raw.png" -vf "$crop" -frames:v 1 -update 1 "$work/cut.png"
    mv "$work/cut.png" "$work/raw.png"
  fi
  flatten "$work/raw.png" "$out"
}

# GALLERY_ONLY=REGEX regenerates only the pictures whose name matches (for quick retakes).
wanted() { [ -z "${GALLERY_ONLY:-}" ] || [[ "$1" =~ ${GALLERY_ONLY} ]]; }

# param_<slug>.png: SOURCE rendered with the left settings and with the right ones, side by
# side, each half labelled.
pair() {
  local slug="$1" source="$2" left_label="$3" left="$4" right_label="$5" right="$6"
  wanted "$slug" || return 0
  echo "gallery: $slug"
  render_one "$source" "$left" "$work/left.png"
  render_one "$source" "$right" "$work/right.png"
  label "$work/left.png" "$left_label" "$work/left_l.png"
  label "$work/right.png" "$right_label" "$work/right_l.png"
  ffmpeg -v error -y -i "$work/left_l.png" -i "$work/right_l.png" \
    -filter_complex "[0][1]hstack=inputs=2,pad=iw+4:ih:2:0:color=$background" -frames:v 1 -update 1 \
    "$gallery/param_$slug.png"
}

# Debris needs a keyed subject: the demo figure has alpha, so Scope goes to Person.
keyed="Scope=Person"

if wanted hero; then
echo "gallery: hero and demo frames"
"$render" "$plugin" -i "$work/coffee_full.png" --frames 2 --compare -o "$work/hero.png"
label "$work/hero.png" "before | after: default grade" "$gallery/hero_coffee.png"
"$render" "$plugin" --size "$clip_size" --fps "$clip_fps" --start "${throw[0]}" --frames "${throw[1]}" --compare \
  --set "$keyed" --set "Material=Fragment" --set "Debris=1" -o "$work/debris.png"
flatten "$work/debris.png" "$gallery/debris_demo.png"
"$render" "$plugin" --size "$clip_size" --fps "$clip_fps" --start "${walk[0]}" --frames "${walk[1]}" --compare \
  -o "$work/grade.png"
flatten "$work/grade.png" "$gallery/grade_before_after.png"
fi

# Grade
pair amount coffee "Amount 0" "Amount=0" "Amount 0.8 (default)" "Amount=0.8"
pair contrast coffee "Contrast 0" "Contrast=0" "Contrast 1" "Contrast=1"
pair saturation coffee "Saturation 1" "Saturation=1" "Saturation 1.8" "Saturation=1.8"
pair balance astronaut "Balance 0.2" "Balance=0.2" "Balance 0.8" "Balance=0.8"
pair volume_3d walk "Volume 3D 0" "$keyed;Volume_3D=0" "Volume 3D 1" "$keyed;Volume_3D=1"
pair mix coffee "Mix 0 (input)" "Mix=0" "Mix 1 (default)" "Mix=1"
# Motion: the grade set to grey (Saturation 0), so what motion reveal grades stands out.
grey="Saturation=0"
pair motion_mode throw "No Motion" "$grey;Motion_Mode=No Motion" "Motion" "$grey;Motion_Mode=Motion"
pair motion throw "Motion 0.5" "$grey;Motion_Mode=Motion;Motion=0.5" "Motion 1" "$grey;Motion_Mode=Motion;Motion=1"
pair motion_sens throw "Motion Sens 0" "$grey;Motion_Mode=Motion;Motion_Sens=0" "Motion Sens 1" "$grey;Motion_Mode=Motion;Motion_Sens=1"
pair motion_decay throw "Motion Decay 0" "$grey;Motion_Mode=Motion;Motion_Decay=0" "Motion Decay 0.99" "$grey;Motion_Mode=Motion;Motion_Decay=0.99"
# Studio 3D
pair studio_3d walk "Studio 3D 0" "$keyed;Studio_3D=0" "Studio 3D 1" "$keyed;Studio_3D=1"
# Debris
pair debris throw_wide "Debris 0" "$keyed;Material=Fragment;Debris=0" "Debris 1" "$keyed;Material=Fragment;Debris=1"
pair collide throw_wide "Collide 0" "$keyed;Material=Solid;Debris=1;Collide=0" "Collide 1" \
  "$keyed;Material=Solid;Debris=1;Collide=1"
pair ground throw_wide "Ground 0" "$keyed;Material=Solid;Debris=1;Ground=0" "Ground 1" \
  "$keyed;Material=Solid;Debris=1;Ground=1"
pair material throw_wide "Material None" "$keyed;Debris=1;Material=None" "Material Sparks" \
  "$keyed;Debris=1;Material=Sparks"
# Subject
pair edge_smooth walk "Edge Smooth 0" "$keyed;Studio_3D=1;Edge_Smooth=0" "Edge Smooth 1" \
  "$keyed;Studio_3D=1;Edge_Smooth=1"
pair scope walk "Scope Full Frame" "Studio_3D=1;Scope=Full Frame" "Scope Person" "Studio_3D=1;Scope=Person"
pair mask_source astronaut "Mask Source Alpha" "$keyed;Studio_3D=1;Mask_Source=Alpha (QorAlpha)" \
  "Mask Source Luma Key" "$keyed;Studio_3D=1;Mask_Source=Luma Key"
pair luma_key astronaut "Luma Key 0.12" "$keyed;Studio_3D=1;Mask_Source=Luma Key;Luma_Key=0.12" "Luma Key 0.5" \
  "$keyed;Studio_3D=1;Mask_Source=Luma Key;Luma_Key=0.5"
# Inertia
pair inertia walk "Inertia 0" "Inertia=0" "Inertia 2" "Inertia=2"
# Render
pair render_scale coffee "Render Scale Full" "Render_Scale=Full" "Render Scale 50%" "Render_Scale=50%"

# One frame per material at the throw, pieces in flight.
materials=("Fragment" "Solid" "Leaf Paper" "Water" "Viscous" "Gas Fire" "Light" "Sparks" "Sand Dust" "Digital")
for material in "${materials[@]}"; do
  slug="$(echo "$material" | tr 'A-Z ' 'a-z_')"
  wanted "material_$slug" || continue
  echo "gallery: material $material"
  render_one throw_wide "$keyed;Material=$material;Debris=1" "$work/material.png"
  label "$work/material.png" "$material" "$gallery/material_$slug.png"
done

echo "gallery: $(ls "$gallery"/*.png | wc -l) pictures in $gallery"
