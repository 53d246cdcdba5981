#!/usr/bin/env bash
# The Mac-like GL lane: the pixel suites and short ffgl-render clips on an OpenGL that
# looks, to the plugin's own checks, like a Mac's: a 4.1 core forward-compatible context
# with GLSL 4.10 (MESA_GL_VERSION_OVERRIDE=4.1FC, MESA_GLSL_VERSION_OVERRIDE=410) and
# without GL_KHR_parallel_shader_compile and GL_ARB_parallel_shader_compile, hidden by an
# interposer of our own preloaded with LD_PRELOAD (tests/maclike/hide_parallel_compile.c:
# the extension list and every lookup the plugin makes; Mesa refuses to turn these
# extensions off itself). Nothing in the plugin is told: its own extension check finds no
# parallel compilation and it builds every program on the synchronous path, as on macOS.
#
#   scripts/test-maclike.sh [BUILD_DIR]
#
# Every suite and clip runs twice, on Mesa's llvmpipe as ctest runs it and in the Mac-like
# environment, and must give the same bytes: the suites write a digest of every picture
# they read back (FX_TEST_PIXEL_DIGESTS, tests/support/pixel_digests.h) and the digests of
# the two runs must be identical; the clips (every feature, and debris alone, through
# ffgl-render on the host clock) must be the same files. test_maclike first checks each
# environment: 4.1 core forward-compatible and GLSL 4.10, the extensions and functions
# hidden and the plugin's check finding none in the lane; the extensions present outside
# it, so that the two runs differ where it matters.
#
# The suites are those of the zink lane (scripts/test-zink.sh): test_shaders,
# test_fields and test_compositing. The two runs of each go side by side.
#
# What this lane shows: the plugin's synchronous compile path, its 4.1 core checks and
# every shader under a 4.1 forward-compatible context and GLSL 4.10, drawing the same bytes
# as the ordinary run. What it cannot show: Apple's OpenGL driver and its GLSL compiler are
# not Mesa's, and the lane does not run on a Mac (see README.md, macOS).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
start=$SECONDS

./scripts/install-deps.sh

lib=$build/tests/libqori_maclike_gl.so
render=$build/ffgl-render
plugin=$build/QoriCindervale.so
suites=(test_shaders test_fields test_compositing)
for f in "$lib" "$render" "$plugin" "$build/tests/test_maclike" "${suites[@]/#/$build/tests/}"; do
  [ -e "$f" ] || { echo "test-maclike: $f is missing; run make build first" >&2; exit 1; }
done
lib=$(cd "$(dirname "$lib")" && pwd)/$(basename "$lib")

work=$(mktemp -d "${TMPDIR:-/tmp}/qori-maclike.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ordinary" "$work/maclike"

ordinary() { env LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe FX_MACLIKE=0 "$@"; }
maclike() {
  env LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe FX_MACLIKE=1 \
    MESA_GL_VERSION_OVERRIDE=4.1FC MESA_GLSL_VERSION_OVERRIDE=410 LD_PRELOAD="$lib" "$@"
}

bound=${MACLIKE_STEP_SECONDS:-600}
failed=()

echo "== the two environments"
ordinary timeout "$bound" "$build/tests/test_maclike" --gtest_brief=1 || failed+=("test_maclike (ordinary)")
maclike timeout "$bound" "$build/tests/test_maclike" --gtest_brief=1 || failed+=("test_maclike (Mac-like)")

# One suite or clip in both environments, side by side; $1 names it, the rest is the
# command, with @OUT@ standing for the run's output folder.
both() {
  local name=$1; shift
  local o=("${@//@OUT@/$work/ordinary}") m=("${@//@OUT@/$work/maclike}")
  local t0=$SECONDS
  ordinary timeout "$bound" "${o[@]}" > "$work/ordinary/$name.log" 2>&1 & local po=$!
  maclike timeout "$bound" "${m[@]}" > "$work/maclike/$name.log" 2>&1 & local pm=$!
  local so=0 sm=0
  wait "$po" || so=$?
  wait "$pm" || sm=$?
  if [ "$so" -ne 0 ]; then tail -30 "$work/ordinary/$name.log" >&2; failed+=("$name (ordinary)"); fi
  if [ "$sm" -ne 0 ]; then tail -30 "$work/maclike/$name.log" >&2; failed+=("$name (Mac-like)"); fi
  echo "== $name: $((SECONDS - t0)) s"
}

for s in "${suites[@]}"; do
  both "$s" env FX_TEST_PIXEL_DIGESTS=@OUT@/$s.digests "$build/tests/$s" --gtest_brief=1
  if ! cmp -s "$work/ordinary/$s.digests" "$work/maclike/$s.digests"; then
    echo "test-maclike: $s read different bytes in the Mac-like environment:" >&2
    diff "$work/ordinary/$s.digests" "$work/maclike/$s.digests" | head -20 >&2 || true
    failed+=("$s (bytes)")
  else
    echo "   $(wc -l < "$work/ordinary/$s.digests") pictures, the same bytes"
  fi
done

# Short clips from the demo clip where the figure flings its arms (pieces in flight), on
# the host clock: every feature, and debris alone.
clip() {
  local name=$1; shift
  both "$name" "$render" "$plugin" --size 320x180 --start 2.6 --frames 16 -o "@OUT@/$name/f_%04d.png" "$@"
  if ! diff -r -q "$work/ordinary/$name" "$work/maclike/$name" > "$work/$name.diff"; then
    echo "test-maclike: the $name clip differs in the Mac-like environment:" >&2
    head -5 "$work/$name.diff" >&2
    failed+=("$name (bytes)")
  else
    echo "   $(ls "$work/ordinary/$name" | wc -l) frames, the same bytes"
  fi
}
mkdir -p "$work/ordinary/every_feature" "$work/maclike/every_feature" "$work/ordinary/debris" "$work/maclike/debris"
clip every_feature --set "Motion Mode=Motion" --set "Studio 3D=1" --set "Volume 3D=0.5" --set "Scope=Person" \
  --set "Material=Fragment" --set "Debris=1" --set "Inertia=1.5"
clip debris --set "Scope=Person" --set "Material=Fragment" --set "Debris=1"

if [ ${#failed[@]} -gt 0 ]; then
  echo "test-maclike: failed: ${failed[*]}" >&2
  exit 1
fi
echo "test-maclike: ${suites[*]} and two clips give the same bytes on the Mac-like GL ($((SECONDS - start)) s)"
