#!/usr/bin/env bash
# The Windows binaries end to end: ffgl-render.exe drives QoriCindervale.dll under Wine,
# and test_windows compares what they make with the formulas and with the Linux build.
#
#   scripts/test-windows.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR] [GTEST OPTIONS...]
#
# Everything runs in a private setting that goes away afterwards (scripts/wine-session.sh):
# a virtual X server and a Wine prefix in a temporary folder with a wineserver of its own,
# both stopped by their process ids, also when a check fails or the run is interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
win=${2:-build-win}
shift $(( $# < 2 ? $# : 2 ))

./scripts/install-deps.sh windows

for f in "$win/QoriCindervale.dll" "$win/ffgl-render.exe" "$build/tests/test_windows"; do
  [ -f "$f" ] || { echo "test-windows: $f is missing; run make build windows first" >&2; exit 1; }
done
# The tool is linked statically like the plugin: a Windows user copies one .exe.
if x86_64-w64-mingw32-objdump -p "$win/ffgl-render.exe" | grep -iE 'DLL Name: (libstdc\+\+|libgcc|libwinpthread|zlib)' >&2; then
  echo "test-windows: ffgl-render.exe depends on MinGW runtime DLLs" >&2; exit 1
fi

# A stand-in ffmpeg.exe for the video-output check (there is no Windows ffmpeg here).
stand_in=$(mktemp -d "${TMPDIR:-/tmp}/qori-windows-test.XXXXXX")
trap 'rm -rf "$stand_in"' EXIT
trap 'exit 130' INT TERM
x86_64-w64-mingw32-g++-posix -O1 -static -o "$stand_in/ffmpeg.exe" tests/windows/stand_in_ffmpeg/stand_in_ffmpeg.cpp

started=$(date +%s)
FX_WINE=wine \
FX_STAND_IN_FFMPEG_DIR="$stand_in" \
FX_WINDOWS_TOOL="$(realpath "$win/ffgl-render.exe")" \
FX_WINDOWS_PLUGIN="$(realpath "$win/QoriCindervale.dll")" \
  ./scripts/wine-session.sh "$build/tests/test_windows" "$@"

echo "test-windows: done in $(( $(date +%s) - started )) s"
