#!/usr/bin/env bash
# Includes between the source folders run one way:
#   plugin -> framework -> debris -> fields -> ffgl -> platform
# with the shader texts (shaders/) usable from fields up, and the instrumentation
# (instrumentation/, over ffgl and platform) from framework up. A folder that includes one
# above it ties the two together, so neither can be built, tested or reused alone.
# Prints every include that goes the wrong way; exits 1 when there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A allowed=(
  [platform]="platform"
  [ffgl]="ffgl platform"
  [shaders]="shaders"
  [instrumentation]="instrumentation ffgl platform"
  [fields]="fields shaders ffgl platform"
  [debris]="debris fields shaders ffgl platform"
  [framework]="framework debris fields shaders instrumentation ffgl platform"
  [plugin]="plugin framework debris fields shaders instrumentation ffgl platform"
)

status=0
for folder in "${!allowed[@]}"; do
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r included; do
      target=${included%%/*}
      [ -d "$target" ] || continue   # system and third-party headers
      if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
        echo "$file includes $included: $folder may include only from ${allowed[$folder]}"
        status=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done
done
exit $status
