#!/usr/bin/env bash
# Checks the cross-built DLL: it exports exactly plugMain and SetLogCallback and needs no
# MinGW runtime DLL next to it.
set -euo pipefail
dll="$1"
dump=$(x86_64-w64-mingw32-objdump -p "$dll")
exports=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -o '^[[:space:]]*\[ *[0-9]*\] [A-Za-z_][A-Za-z0-9_]*' | awk '{print $NF}' | sort | tr '\n' ' ')
if [ "$exports" != "SetLogCallback plugMain " ]; then
  echo "unexpected exports in $dll: $exports" >&2; exit 1
fi
if echo "$dump" | grep -iE 'DLL Name: (libstdc\+\+|libgcc|libwinpthread)' >&2; then
  echo "$dll depends on MinGW runtime DLLs" >&2; exit 1
fi
echo "$dll: exports $exports; no MinGW runtime DLLs needed"
