#!/usr/bin/env bash
# Checks a macOS plugin bundle as it is built or shipped, on Linux, with the llvm-14 tools:
#
#   scripts/check-macos.sh BUNDLE [VERSION]
#
# - BUNDLE holds exactly Contents/Info.plist and Contents/MacOS/<CFBundleExecutable>;
# - Info.plist is well formed: a BNDL package, a reverse-DNS identifier, VERSION (default:
#   the checkout's VERSION) as its version strings, and the minimum macOS of
#   cmake/zig-macos.cmake;
# - the executable is universal with exactly an x86_64 and an arm64 slice, and each slice
#   is a Mach-O bundle that exports exactly _plugMain and _SetLogCallback, loads only
#   system libraries (under /usr/lib/ or /System/, by paths without '..' or '.'), looks
#   in no fixed folder (no LC_RPATH), names that minimum macOS in LC_BUILD_VERSION and
#   carries an ad-hoc code signature whose page hashes match its bytes;
# - no path of the checkout or of a build (the checkout, .toolchain/, zig-cache/,
#   build-mac/) is written in the binary.
# Exits 1 with the first fault.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
bundle=${1:?usage: check-macos.sh BUNDLE [VERSION]}
version=${2:-$(head -n1 "$root/VERSION")}
min=$(sed -n 's/^set(FX_MACOS_MIN_VERSION \([0-9.]*\)).*/\1/p' "$root/cmake/zig-macos.cmake")

fail() { echo "check-macos: $bundle: $*" >&2; exit 1; }

[ -d "$bundle/Contents" ] || fail "no Contents folder"
executable=$(python3 "$root/scripts/macos_bundle.py" plist "$bundle/Contents/Info.plist" "$version" "$min") ||
  fail "Info.plist does not hold"
binary="$bundle/Contents/MacOS/$executable"
[ -f "$binary" ] || fail "Info.plist names the executable $executable, which is not there"
files=$(cd "$bundle" && find . ! -type d | sed 's/^\.\///' | LC_ALL=C sort | tr '\n' ' ')
[ "$files" = "Contents/Info.plist Contents/MacOS/$executable " ] || fail "holds other files than its plist and executable: $files"

archs=$(llvm-lipo-14 -archs "$binary" | tr -s ' \n' '\n\n' | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' ')
[ "$archs" = "arm64 x86_64 " ] || fail "the executable's architectures are '$archs', not arm64 and x86_64"
llvm-lipo-14 -info "$binary" | grep -q '^Architectures in the fat file' || fail "the executable is not a universal file"

for arch in x86_64 arm64; do
  headers=$(llvm-objdump-14 --macho --private-headers --arch="$arch" "$binary")
  # The Mach-O header line after the column titles: filetype 8 is a bundle (MH_BUNDLE).
  grep -qE '^ *MH_MAGIC_64 +[A-Z0-9_]+ +[A-Z0-9_]+ +[x0-9A-Fa-f]+ +BUNDLE ' <<<"$headers" ||
    fail "$arch: not a Mach-O bundle (MH_BUNDLE)"

  exports=$(llvm-objdump-14 --macho --exports-trie --arch="$arch" "$binary" |
            awk '/^0x/ {print $2}' | LC_ALL=C sort | tr '\n' ' ')
  [ "$exports" = "_SetLogCallback _plugMain " ] || fail "$arch exports '$exports', not exactly _SetLogCallback and _plugMain"

  dylibs=$(llvm-objdump-14 --macho --dylibs-used --arch="$arch" "$binary" | awk 'NR > 1 {print $1}')
  [ -n "$dylibs" ] || fail "$arch loads no system library at all"
  for lib in $dylibs; do
    case "$lib" in
      # /usr/lib/../../opt/... starts like a system library and is none.
      */../*|*/./*) fail "$arch loads $lib, a path through '..' or '.' that can leave the system folders" ;;
      /usr/lib/*|/System/*) ;;
      *) fail "$arch loads $lib, which is not a system library" ;;
    esac
  done
  if grep -q 'cmd LC_RPATH' <<<"$headers"; then fail "$arch looks for libraries in a fixed folder (LC_RPATH)"; fi

  build=$(awk '/cmd LC_BUILD_VERSION/ {found = 1} found && $1 == "platform" {platform = $2}
               found && $1 == "minos" {print platform, $2; exit}' <<<"$headers")
  [ "$build" = "macos $min" ] || fail "$arch: LC_BUILD_VERSION says '$build', not 'macos $min'"
  if grep -q 'cmd LC_VERSION_MIN_MACOSX' <<<"$headers"; then fail "$arch also carries an older LC_VERSION_MIN_MACOSX"; fi

  python3 "$root/scripts/macos_bundle.py" signature "$binary" "$arch" || fail "$arch: the code signature does not hold"
done

# Paths of this checkout and of the build: the checkout itself (as it is named and as its
# real path), and the build's own folders wherever they were.
strings=$(llvm-strings-14 -a "$binary")
for path in "$root" "$(cd "$root" && pwd -L)" /.toolchain/ /zig-cache/ /build-mac/; do
  if grep -qF -- "$path" <<<"$strings"; then fail "the binary names the build path '$path'"; fi
done

echo "$bundle: universal (x86_64, arm64) bundle for macOS $min+, exports _plugMain and _SetLogCallback, system libraries only, signed ad hoc, version $version"
