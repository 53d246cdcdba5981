#!/usr/bin/env bash
# Runs one command with Wine ready for it, in a private setting that goes away afterwards:
#
#   scripts/wine-session.sh COMMAND [ARGS...]
#
# a virtual X server (Xvfb; Wine's OpenGL needs one) on a display of its own choosing, a
# Wine prefix in a temporary folder served by a wineserver of our own, and a temporary
# HOME. Both servers are started here and stopped here by their process ids, also when
# the command fails or the run is interrupted. The command's status is the script's.
# The command finds DISPLAY, WINEPREFIX and HOME set and runs Windows programs with `wine`.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: wine-session.sh COMMAND [ARGS...]" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qori-wine.XXXXXX")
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

started=$(date +%s)

# Xvfb picks a free display number itself and writes it to the given descriptor.
Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for i in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "wine-session: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "wine-session: Xvfb gave no display" >&2; exit 1; }

export DISPLAY=":$(head -n1 "$work/display")"
# Wine links the prefix's Documents and Desktop to the home folder: a temporary home keeps
# whatever the command writes there out of the real one. Mesa keeps its shader cache where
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
# the one we stop; persistent, so each wine call of the command finds it running.
wineserver -f -p >"$work/wineserver.log" 2>&1 &
wineserver_pid=$!
# Creating the prefix takes the first few seconds; a note about a missing 32-bit
# rundll32 is expected on a 64-bit-only Wine.
wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; echo "wine-session: wine prefix creation failed" >&2; exit 1; }
echo "wine-session: Wine prefix ready on display $DISPLAY after $(( $(date +%s) - started )) s"

"$@"
