#!/usr/bin/env bash
# The whole test suite built with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# in its own build directory. Usage: test-sanitize.sh BUILD_DIR JOBS [CMAKE_FLAGS]
set -euo pipefail
dir="$1"; jobs="$2"; flags="${3:-}"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck disable=SC2086
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DFX_SANITIZE=ON $flags
cmake --build "$dir" -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$dir" && ctest --output-on-failure -j "$jobs"
