#!/usr/bin/env bash
# The Windows binaries end to end: ffgl-render.exe drives QoriCindervale.dll under Wine,
# and test_windows compares what they make with the formulas and with the Linux build.
#
#   scripts/test-windows.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR] [GTEST OPTIONS...]
#
# Everything runs in a private setting that goes away afterwards: a virtual X server
# (Xvfb; Wine's OpenGL needs one) on a display of its own choosing, and a Wine prefix in a
# temporary folder served by a wineserver of our own. Both are started here and stopped
# here by their process ids, also when a check fails or the run is interrupted.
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

work=$(mktemp -d "${TMPDIR:-/tmp}/qori-windows-test.XXXXXX")
xvfb_pid=""
wineserver_pid=""

# Whether a process runs; a child of ours that has ended (a zombie until waited for)
# does not count.
running() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

stop() {  # PID of a child of this script: asks it to end, waits a little, then insists
  local pid=$1 i
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 50); do
    running "$pid" || break
    sleep 0.1
  done
  running "$pid" && kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
}

# Windows processes of the prefix that outlived their server, found by the prefix (a
# folder of this run alone) in their environment.
prefix_processes() {
  local environ
  for environ in /proc/[0-9]*/environ; do
    grep -qzx "WINEPREFIX=$WINEPREFIX" "$environ" 2>/dev/null && basename "$(dirname "$environ")"
  done
  return 0
}

cleanup() {
  local status=$? pid
  if [ -n "$wineserver_pid" ]; then
    # The prefix's service processes (services.exe, winedevice.exe, ...) do not end with
    # their server: this server is asked to end them first, then it is stopped itself.
    timeout 20 wineserver -k >/dev/null 2>&1 || true
    stop "$wineserver_pid"
    for pid in $(prefix_processes); do kill -KILL "$pid" 2>/dev/null || true; done
  fi
  [ -n "$xvfb_pid" ] && stop "$xvfb_pid"
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A stand-in ffmpeg.exe for the video-output check (there is no Windows ffmpeg here).
mkdir -p "$work/stand-in"
x86_64-w64-mingw32-g++-posix -O1 -static -o "$work/stand-in/ffmpeg.exe" tests/windows/stand_in_ffmpeg/stand_in_ffmpeg.cpp

started=$(date +%s)

# Xvfb picks a free display number itself and writes it to the given descriptor.
Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for i in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "test-windows: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "test-windows: Xvfb gave no display" >&2; exit 1; }

export DISPLAY=":$(head -n1 "$work/display")"
# Wine links the prefix's Documents and Desktop to the home folder: a temporary home keeps
# whatever the checks write there out of the real one. Mesa keeps its shader cache where
# it was, so compiled shaders carry over from run to run.
export XDG_CACHE_HOME="${XDG_CACHE_HOME:-${HOME:-$work}/.cache}"
export HOME="$work/home"
mkdir -p "$HOME"
export WINEPREFIX="$work/wineprefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko installers during prefix creation: they would wait for a click.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
mkdir -p "$WINEPREFIX"

# Our own wineserver for the prefix, in the foreground of its process so that its id is
# the one we stop; persistent, so each wine call below finds it running.
wineserver -f -p >"$work/wineserver.log" 2>&1 &
wineserver_pid=$!
# Creating the prefix takes the first few seconds; a note about a missing 32-bit
# rundll32 is expected on a 64-bit-only Wine.
wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; echo "test-windows: wine prefix creation failed" >&2; exit 1; }
echo "test-windows: Wine prefix ready on display $DISPLAY after $(( $(date +%s) - started )) s"

FX_WINE=wine \
FX_STAND_IN_FFMPEG_DIR="$work/stand-in" \
FX_WINDOWS_TOOL="$(realpath "$win/ffgl-render.exe")" \
FX_WINDOWS_PLUGIN="$(realpath "$win/QoriCindervale.dll")" \
  "$build/tests/test_windows" "$@"

echo "test-windows: done in $(( $(date +%s) - started )) s"
