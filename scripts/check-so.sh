#!/usr/bin/env bash
# Checks the Linux plugin: it exports exactly plugMain and SetLogCallback.
set -euo pipefail
so="$1"
exports=$(nm -D --defined-only "$so" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$exports" != "SetLogCallback plugMain " ]; then
  echo "unexpected exports in $so: $exports" >&2; exit 1
fi
echo "$so: exports $exports"
