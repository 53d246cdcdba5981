#!/usr/bin/env bash
# Builds the libFuzzer harness over plugMain (clang, ASan, UBSan) in its own build
# directory and runs it for a while from the committed seed corpus. New inputs go to a
# work corpus inside the build directory, so the committed seeds stay as they are.
# Usage: fuzz.sh BUILD_DIR JOBS SECONDS [CMAKE_FLAGS]; FUZZ_SEED picks libFuzzer's seed (0: a
# new one each run) and FUZZ_RUNS, when set, ends the run after that many inputs, so that a
# fast and a slow machine do the same amount of work; SECONDS then only bounds a slow one.
# Runs from one seed still part ways after a few inputs: how far the GPU timers and clocks
# have got differs from run to run, and so does the coverage that steers the mutations.
set -euo pipefail
dir="$1"; jobs="$2"; seconds="$3"; flags="${4:-}"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck disable=SC2086
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DFX_SANITIZE=ON -DFX_BUILD_FUZZER=ON -DFX_BUILD_TESTS=OFF \
  -DFX_BUILD_TOOLS=OFF $flags
cmake --build "$dir" -j "$jobs" --target plugmain_fuzzer
mkdir -p "$dir/fuzz-corpus" "$dir/fuzz-artifacts"
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$dir/plugmain_fuzzer" -seed="${FUZZ_SEED:-0}" -runs="${FUZZ_RUNS:--1}" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$dir/fuzz-artifacts/" "$dir/fuzz-corpus" "$root/tests/fuzz/corpus"
