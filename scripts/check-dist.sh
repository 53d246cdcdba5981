#!/usr/bin/env bash
# Checks the release packages that scripts/make-dist.sh wrote, as a user gets them:
#
#   scripts/check-dist.sh [--no-run] [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR] [MACOS_BUILD_DIR] [DIST_DIR]
#
# In this order, so that a fault is named by the check that looks for it and not first
# seen as a difference when packed again:
# - DIST_DIR holds exactly the three archives named after VERSION and SHA256SUMS, whose
#   sums name all three and match;
# - every archive stores its entries in sorted order (packing twice on one machine repeats
#   any order, so packing again alone cannot see it);
# - each archive, unpacked into an empty folder outside the source tree, holds exactly the
#   plugin (the Mac's: its bundle), ffgl-render (not on the Mac), README.txt, the three
#   documents and the pictures they link; every link in the documents resolves inside the
#   package; README.txt names the version and the two switches (the Mac's: its minimum
#   macOS); no text file in it holds a placeholder of the templates left unfilled
#   (@NAME@) and README.txt keeps no platform marker of packaging/README.txt.in
#   ("linux|..."); the Mac bundle's executable is stored with mode 0755;
# - the binaries as shipped: the exports (scripts/check-so.sh, scripts/check-dll.sh), no
#   fixed library folder on Linux, no MinGW runtime DLL for ffgl-render.exe, and the Mac
#   bundle passes scripts/check-macos.sh (architectures, exports, system libraries only,
#   minimum macOS, code signatures, Info.plist, no build path);
# - packing the builds again gives the same bytes;
# - unless --no-run: the unpacked Linux package, then the unpacked Windows package under
#   Wine (on a private X server, scripts/wine-session.sh), each run on their own:
#   ffgl-render --version and the plugin's record carry the archive's version, and a
#   graded still matches the formulas (build/tests/test_package, the only thing taken from
#   the build tree). Nothing here can run the Mac bundle.
# --no-run needs no real build: tests/package/dist_check_faults.sh runs every check before
# the runs on packages made from small stand-in builds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
run=yes
if [ "${1:-}" = --no-run ]; then
  run=no
  shift
fi
build=${1:-build}
win=${2:-build-win}
mac=${3:-build-mac}
dist=${4:-dist}
if [ $run = yes ]; then
  checker="$(realpath "$build/tests/test_package")"
  [ -x "$checker" ] || { echo "check-dist: $checker is missing; build the target test_package" >&2; exit 1; }
fi

fail() { echo "check-dist: $*" >&2; exit 1; }

version=$(head -n1 VERSION)
zip_name="QoriCindervale-$version-windows-x64.zip"
tar_name="QoriCindervale-$version-linux-x86_64.tar.gz"
mac_name="QoriCindervale-$version-macos-universal.zip"

present=$(cd "$dist" && ls -A | sort | tr '\n' ' ')
wanted=$(printf '%s\n' "$zip_name" "$tar_name" "$mac_name" SHA256SUMS | sort | tr '\n' ' ')
[ "$present" = "$wanted" ] || fail "$dist holds '$present', not '$wanted'"
summed=$(awk '{print $2}' "$dist/SHA256SUMS" | sort | tr '\n' ' ')
archives=$(printf '%s\n' "$zip_name" "$tar_name" "$mac_name" | sort | tr '\n' ' ')
[ "$summed" = "$archives" ] || fail "SHA256SUMS names '$summed', not '$archives'"
sums=$(cd "$dist" && sha256sum --check --strict --quiet SHA256SUMS 2>&1) || fail "checksums do not match:
$sums"

work=$(mktemp -d "${TMPDIR:-/tmp}/qori-dist-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# Entries in sorted order, as they are listed in the archive itself.
for f in "$zip_name" "$tar_name" "$mac_name"; do
  python3 scripts/dist_archive.py list "$dist/$f" >"$work/entries"
  LC_ALL=C sort -c "$work/entries" 2>/dev/null || fail "$f: the entries are not in sorted order:
$(head -n 20 "$work/entries")"
done

mkdir "$work/linux" "$work/windows" "$work/macos"
tar -xzf "$dist/$tar_name" -C "$work/linux"
python3 -m zipfile -e "$dist/$zip_name" "$work/windows"
python3 -m zipfile -e "$dist/$mac_name" "$work/macos"

# Exactly the listed files; the pictures are the ones the unpacked documents link, and
# every relative link of the documents finds its file.
check_contents() {  # UNPACKED_ROOT TOP PLATFORM_FILE...
  local base=$1 top=$2 docs links link expected actual placeholders
  [ "$(ls -A "$base")" = "$top" ] || fail "$top: the archive's top level is '$(ls -A "$base" | tr '\n' ' ')'"
  docs="$base/$top/docs"
  links=$(grep -oh '\](\([^)#:]\+\)[#)]' "$docs"/*.md | sed 's/^](//; s/[#)]$//' | sort -u)
  for link in $links; do
    [ -f "$docs/$link" ] || fail "$top: docs link '$link', which is not in the package"
  done
  [ -n "$(echo "$links" | grep '^gallery/')" ] || fail "$top: the guide links no pictures"
  expected=$( { printf '%s\n' "${@:3}" README.txt docs/install.md docs/parameters.md docs/picture-sources.md
                echo "$links" | grep '^gallery/' | sed 's/^/docs\//'; } | sort -u)
  actual=$(cd "$base/$top" && find . ! -type d | sed 's/^\.\///' | sort)
  [ "$expected" = "$actual" ] || fail "$top holds other files than listed:
$(diff <(echo "$expected") <(echo "$actual") || true)"
  grep -q "Qori Cindervale $version" "$base/$top/README.txt" || fail "$top: README.txt does not name version $version"
  for switch in FX_PASS_TIMES FX_PERF; do
    grep -q "$switch" "$base/$top/README.txt" || fail "$top: README.txt does not explain $switch"
  done
  # Every text file as shipped (binaries are skipped), the templated ones above all.
  placeholders=$(grep -rIoE '@[A-Z][A-Z0-9_]*@' "$base/$top" | sed "s|^$base/$top/||" || true)
  [ -z "$placeholders" ] || fail "$top: placeholders left unfilled:
$placeholders"
  # The template's lines for one platform ("windows|...", "tool|...") lose their marker or
  # go; a line that keeps one was not sorted out (make-dist.sh's readme()).
  markers=$(grep -nE '^[a-z]+\|' "$base/$top/README.txt" || true)
  [ -z "$markers" ] || fail "$top: README.txt keeps the template's platform markers:
$markers"
}
linux_top="QoriCindervale-$version-linux-x86_64"
windows_top="QoriCindervale-$version-windows-x64"
macos_top="QoriCindervale-$version-macos-universal"
check_contents "$work/linux" "$linux_top" QoriCindervale.so ffgl-render
check_contents "$work/windows" "$windows_top" QoriCindervale.dll ffgl-render.exe
check_contents "$work/macos" "$macos_top" QoriCindervale.bundle/Contents/Info.plist \
  QoriCindervale.bundle/Contents/MacOS/QoriCindervale
linux_dir="$work/linux/$linux_top"
windows_dir="$work/windows/$windows_top"
macos_dir="$work/macos/$macos_top"

# The minimum macOS that check-macos.sh finds in each slice (below) is the one the package
# states; the Mac bundle's executable bit is kept in the archive.
macos_min=$(sed -n 's/^set(FX_MACOS_MIN_VERSION \([0-9.]*\)).*/\1/p' cmake/zig-macos.cmake)
grep -q "macOS $macos_min or later" "$macos_dir/README.txt" || fail "$macos_top: README.txt does not state macOS $macos_min"
python3 scripts/dist_archive.py list --modes "$dist/$mac_name" >"$work/modes"
grep -qx "755 $macos_top/QoriCindervale.bundle/Contents/MacOS/QoriCindervale" "$work/modes" ||
  fail "$mac_name: the bundle's executable is not stored as executable (0755)"

# The binaries as shipped: exports intact after stripping, no fixed library folder, no
# MinGW runtime DLL; the Mac bundle whole (check-macos.sh also looks for build paths).
./scripts/check-so.sh "$linux_dir/QoriCindervale.so" >/dev/null
./scripts/check-dll.sh "$windows_dir/QoriCindervale.dll" >/dev/null
for f in QoriCindervale.so ffgl-render; do
  if readelf -d "$linux_dir/$f" | grep -E 'R(UN)?PATH'; then fail "$f looks for libraries in a fixed folder"; fi
done
if x86_64-w64-mingw32-objdump -p "$windows_dir/ffgl-render.exe" | grep -iE 'DLL Name: (libstdc\+\+|libgcc|libwinpthread|zlib)'; then
  fail "ffgl-render.exe depends on MinGW runtime DLLs"
fi
./scripts/check-macos.sh "$macos_dir/QoriCindervale.bundle" "$version"

# Reproducible: the same builds packed again are the same bytes.
./scripts/make-dist.sh "$build" "$win" "$mac" "$work/again" >/dev/null
for f in "$zip_name" "$tar_name" "$mac_name" SHA256SUMS; do
  cmp -s "$dist/$f" "$work/again/$f" || fail "$f differs when packed again"
done

if [ $run = no ]; then
  echo "check-dist: the three packages pass every check short of running them (--no-run)"
  exit 0
fi

# Run from an empty folder, so no relative path can reach the source or build tree.
mkdir "$work/run"
cd "$work/run"
echo "check-dist: the Linux package"
FX_PACKAGE_DIR="$linux_dir" FX_PACKAGE_VERSION="$version" \
LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe \
  "$checker" --gtest_brief=1
echo "check-dist: the Windows package under Wine"
"$root/scripts/install-deps.sh" windows
FX_WINE=wine FX_PACKAGE_DIR="$windows_dir" FX_PACKAGE_VERSION="$version" \
  "$root/scripts/wine-session.sh" "$checker" --gtest_brief=1
echo "check-dist: the three packages pass (the Mac bundle by its structure; nothing here runs it)"
