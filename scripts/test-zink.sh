#!/usr/bin/env bash
# The formula-level pixel suites on a second OpenGL implementation: Mesa's zink over
# lavapipe (Vulkan on the CPU), whose shader compiler, precision and scheduling differ
# from llvmpipe's, on which ctest runs everything.
#
#   scripts/test-zink.sh [BUILD_DIR] [GTEST OPTIONS...]
#
# The suites: test_shaders (the shader library and the grade against its CPU reference
# pixels), test_fields (the analysis fields) and test_compositing (whole frames under a
# compositing host's blend, scissor and mask state against those of a clean host). They
# compare pixels with formulas or with each other within stated tolerances, so they must
# hold on any conforming implementation.
#
# Left out: debris, whose spawns and rim lumps come from noise hashes that fold a large
# product with fract, so a one-ulp difference between compilers moves a few pixels (the
# same picture, not the same bytes); and the suites about host habits, lifetimes, files
# and fault paths, which test the plugin's logic rather than its formulas and would add
# many minutes of lavapipe compiling to every run (FX_TEST_GL=zink runs any test program
# there by hand).
#
# FX_TEST_GL=zink makes the test harness choose zink over the llvmpipe default and abort
# when the renderer is anything else, so this run cannot pass on llvmpipe unnoticed.
# XDG_RUNTIME_DIR points at a private folder, made and removed here, so nothing the
# drivers leave there outlives the run or meets another user's. Each suite is bounded
# (ZINK_SUITE_SECONDS, 600 by default): a driver that stalls, as lavapipe once did in the
# test context's release during exit, fails the run instead of holding up CI.
#
# On the 2-core development machine, with a cold shader cache, the three suites took 34 s
# (shaders 5, fields 5, compositing 22) and 68 s while other builds kept it busy.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift $(( $# < 1 ? $# : 1 ))

./scripts/install-deps.sh

suites=(test_shaders test_fields test_compositing)
for s in "${suites[@]}"; do
  [ -x "$build/tests/$s" ] || { echo "test-zink: $build/tests/$s is missing; run make build first" >&2; exit 1; }
done

runtime=$(mktemp -d "${TMPDIR:-/tmp}/qori-zink-runtime.XXXXXX")
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"

bound=${ZINK_SUITE_SECONDS:-600}
failed=()
for s in "${suites[@]}"; do
  echo "== $s on zink"
  start=$SECONDS
  if ! FX_TEST_GL=zink XDG_RUNTIME_DIR="$runtime" timeout --kill-after=10 "$bound" \
       "$build/tests/$s" --gtest_brief=1 "$@"; then
    failed+=("$s")
  fi
  echo "== $s: $((SECONDS - start)) s"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "test-zink: failed on zink: ${failed[*]}" >&2
  exit 1
fi
echo "test-zink: ${suites[*]} pass on zink"
