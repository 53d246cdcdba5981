#!/usr/bin/env bash
# scripts/check-dist.sh --no-run against release packages made here, one sound set and the
# others each broken in one way: the sound set must pass and every broken one must fail,
# for the reason the check names. The packages come from scripts/make-dist.sh run in a
# checkout in miniature (the real scripts and templates, linked, with three short documents
# and two pictures) on stand-in builds: a plugin and an ffgl-render of a few lines for
# Linux (gcc) and Windows (mingw-w64), and a small signed bundle for the Mac
# (tests/macos/small_bundle.sh). So nothing of the real builds is needed, and the real
# make-dist.sh and check-dist.sh are held to each other.
#
# Most faults are made by unpacking one archive of the sound set, changing it, packing it
# again with dist_archive.py's writers and writing SHA256SUMS anew, so that only the
# change is at fault; the faults of the binaries come from stand-in builds made wrong.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd -P)
version=$(head -n1 "$root/VERSION")
min=$(sed -n 's/^set(FX_MACOS_MIN_VERSION \([0-9.]*\)).*/\1/p' "$root/cmake/zig-macos.cmake")
tools="$root/tests/package/archive_faults.py"
work=$(mktemp -d "${TMPDIR:-/tmp}/qori-dist-check-faults.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# The many python3 runs below (here and in the scripts under test) go straight to the
# interpreter that python3 names now: a version manager's shim on the PATH would cost a
# good part of a second each time.
mkdir "$work/bin"
ln -s "$(python3 -c 'import sys; print(sys.executable)')" "$work/bin/python3"
export PATH="$work/bin:$PATH"
export SOURCE_DATE_EPOCH=1704067200

zip_name="QoriCindervale-$version-windows-x64.zip"
tar_name="QoriCindervale-$version-linux-x86_64.tar.gz"
mac_name="QoriCindervale-$version-macos-universal.zip"
declare -A archive_of=([windows]=$zip_name [linux]=$tar_name [macos]=$mac_name)

# The checkout in miniature. make-dist.sh and check-dist.sh work from the folder above
# their own, so linked scripts work on these documents.
tree="$work/tree"
mkdir -p "$tree/scripts" "$tree/cmake" "$tree/docs/gallery"
ln -s "$root"/scripts/* "$tree/scripts/"
ln -s "$root/packaging" "$root/VERSION" "$tree/"
ln -s "$root/cmake/zig-macos.cmake" "$tree/cmake/"
cat >"$tree/docs/install.md" <<'EOF'
# Installing

Copy the plugin into the folder the host scans. Each control is in the
[parameter guide](parameters.md#amount), the pictures' origins in the
[picture sources](picture-sources.md), and the plugin format at
[the format's site](https://example.org/ffgl).
EOF
cat >"$tree/docs/parameters.md" <<'EOF'
# Parameters

## Amount
![Amount at 0 and 1](gallery/amount.png)

## Mix
![Mix at 0 and 1](gallery/mix.png)

Back to [installing](install.md).
EOF
cat >"$tree/docs/picture-sources.md" <<'EOF'
# Picture sources

[The Amount pictures](gallery/amount.png) are rendered by the plugin.
EOF
# Binary files, as the pictures are: the placeholder check reads text files only.
for p in amount mix; do printf '\211PNG\r\n\032\n\0\0\0\r%s' "$p" >"$tree/docs/gallery/$p.png"; done

# Stand-in builds: the two entry points and a helper, exported as the real build's lists
# say; ffgl-render answers --version (THREADS: it also needs MinGW's pthread DLL).
cat >plugin.c <<'EOF'
int Helper(void) { return 0; }
void* plugMain(unsigned code, void* value, void* instance) { (void)code; (void)instance; Helper(); return value; }
void SetLogCallback(void* callback) { (void)callback; }
EOF
cat >tool.c <<'EOF'
#include <stdio.h>
#include <string.h>
#ifdef THREADS
#include <pthread.h>
#endif
int main(int argc, char** argv) {
#ifdef THREADS
  if (argc == 3) printf("%p\n", (void*)(size_t)pthread_self());
#endif
  if (argc == 2 && strcmp(argv[1], "--version") == 0) puts("ffgl-render " VERSION);
  return 0;
}
EOF
linux_plugin() { gcc -shared -fPIC -O1 -o "$1" plugin.c "${@:2}"; }
linux_tool() { gcc -O1 -DVERSION="\"$version\"" -o "$1" tool.c "${@:2}"; }
windows_plugin() { x86_64-w64-mingw32-gcc -shared -O1 -o "$1" plugin.c "${@:2}"; }
windows_tool() { x86_64-w64-mingw32-gcc -O1 -DVERSION="\"$version\"" -o "$1" tool.c "${@:2}"; }
mkdir build build-win build-mac
linux_plugin build/QoriCindervale.so -Wl,--version-script="$root/ffgl/exports/plugin.map"
linux_tool build/ffgl-render
windows_plugin build-win/QoriCindervale.dll "$root/ffgl/exports/plugin.def"
windows_tool build-win/ffgl-render.exe
# shellcheck source=tests/macos/small_bundle.sh
. "$root/tests/macos/small_bundle.sh"
small_bundle_setup
bundle mac
join_slices build-mac/QoriCindervale mac.x86_64 mac.arm64

"$tree/scripts/make-dist.sh" "$work/build" "$work/build-win" "$work/build-mac" "$work/sound" >/dev/null

failures=0
# expect pass|fail NAME WHAT [REASON]: check-dist.sh on the packages in NAME/, packed from
# the builds BUILD, WIN and MAC (the sound ones by default). Every line of REASON must be
# in the refusal.
expect() {
  local want=$1 name=$2 what=$3 reason=${4:-} output status=0 part missing=""
  output=$("$tree/scripts/check-dist.sh" --no-run "${BUILD:-$work/build}" "${WIN:-$work/build-win}" \
           "${MAC:-$work/build-mac}" "$work/$name" 2>&1) || status=$?
  while IFS= read -r part; do
    [[ $output == *"$part"* ]] || missing=$part
  done <<<"$reason"
  if [ "$want" = pass ] && [ $status -ne 0 ]; then
    echo "FAIL: $what: the check refused sound packages: $output"; failures=$((failures + 1))
  elif [ "$want" = fail ] && [ $status -eq 0 ]; then
    echo "FAIL: $what: the check passed it"; failures=$((failures + 1))
  elif [ "$want" = fail ] && [ -n "$missing" ]; then
    echo "FAIL: $what: refused, but not for '$missing': $output"; failures=$((failures + 1))
  else
    echo "ok: $what${reason:+ (refused: ${reason//$'\n'/ })}"
  fi
}

sums() { (cd "$1" && sha256sum "$zip_name" "$tar_name" "$mac_name" >SHA256SUMS); }

# in_dist NAME WHAT REASON COMMAND...: COMMAND run in a copy of the sound packages' folder.
in_dist() {
  local name=$1 what=$2 reason=$3
  shift 3
  cp -R sound "$name"
  (cd "$name" && "$@")
  expect fail "$name" "$what" "$reason"
}

# in_archive NAME WHAT REASON ARCHIVE COMMAND...: COMMAND run in the folder of ARCHIVE
# unpacked from a copy of the sound packages, which is then packed again as make-dist.sh
# packs (PACK=unsorted: with two entries swapped; EPOCH: dated otherwise), with SHA256SUMS
# written anew.
in_archive() {
  local name=$1 what=$2 reason=$3 archive=$4 top kind=tar.gz
  shift 4
  [[ $archive == *.zip ]] && kind=zip
  cp -R sound "$name"
  mkdir "$name.stage"
  python3 "$tools" unpack "$name/$archive" "$name.stage"
  top=$(ls "$name.stage")
  (cd "$name.stage/$top" && "$@")
  top=$(ls "$name.stage")  # a case may rename it
  rm "$name/$archive"
  if [ "${PACK:-}" = unsorted ]; then
    python3 "$tools" unsorted "$name/$archive" "$name.stage/$top" "${EPOCH:-$SOURCE_DATE_EPOCH}"
  else
    python3 "$tree/scripts/dist_archive.py" "$kind" "$name/$archive" "$name.stage/$top" "${EPOCH:-$SOURCE_DATE_EPOCH}"
  fi
  sums "$name"
  expect fail "$name" "$what" "$reason"
}

# from_builds NAME WHAT REASON: make-dist.sh on the builds BUILD, WIN and MAC.
from_builds() {
  "$tree/scripts/make-dist.sh" "${BUILD:-$work/build}" "${WIN:-$work/build-win}" "${MAC:-$work/build-mac}" \
    "$work/$1" >/dev/null
  expect fail "$@"
}

# A copy of the sound build DIR as NAME, for one file to be made wrong in it.
variant() { cp -R "$work/$2" "$work/$1"; echo "$work/$1"; }

# Edits run inside a package or the packages' folder.
drop_archive() { rm "$1"; sha256sum ./*.zip ./*.tar.gz | sed 's| \./| |' >SHA256SUMS; }
drop_sum() { sed -i "/ $1\$/d" SHA256SUMS; }
wrong_sum() { sed -i "/ $1\$/{s/^0/1/;t;s/^./0/}" SHA256SUMS; }
append() { printf '%s\n' "$2" >>"$1"; }
append_crlf() { printf '%s\r\n' "$2" >>"$1"; }
rename_top() { mv "../$(basename "$PWD")" "../$1"; }
no_gallery() { sed -i '/](gallery\//d' docs/*.md && rm -r docs/gallery; }

expect pass sound "sound packages from stand-in builds"

# The folder and its sums.
in_dist nomac "an archive missing" "windows-x64.zip SHA256SUMS ', not '" drop_archive "$mac_name"
in_dist stray "another file beside the archives" "holds '.DS_Store " touch .DS_Store
in_dist unsummed "SHA256SUMS without an archive's line" \
  "SHA256SUMS names 'QoriCindervale-$version-macos-universal.zip QoriCindervale-$version-windows-x64.zip '" \
  drop_sum "$tar_name"
in_dist wrongsum "a wrong checksum line" $'checksums do not match\n'"$tar_name: FAILED" wrong_sum "$tar_name"

# Entry order, in each archive.
for platform in windows linux macos; do
  PACK=unsorted in_archive "unsorted-$platform" "$platform: two entries out of order" \
    "${archive_of[$platform]}: the entries are not in sorted order" "${archive_of[$platform]}" true
done

# Contents.
in_archive top "a top folder of another version" \
  "the archive's top level is 'QoriCindervale-0.9.0-linux-x86_64 '" "$tar_name" rename_top QoriCindervale-0.9.0-linux-x86_64
in_archive nopicture "a picture the guide shows missing" \
  "docs link 'gallery/mix.png', which is not in the package" "$zip_name" rm docs/gallery/mix.png
in_archive nogallery "a guide that shows no pictures" "the guide links no pictures" "$mac_name" no_gallery
in_archive noplugin "the plugin missing" $'holds other files than listed:\n< QoriCindervale.so' "$tar_name" \
  rm QoriCindervale.so
in_archive noreadme "README.txt missing" $'holds other files than listed:\n< README.txt' "$zip_name" rm README.txt
in_archive noplist "the bundle's Info.plist missing" \
  $'holds other files than listed:\n< QoriCindervale.bundle/Contents/Info.plist' "$mac_name" \
  rm QoriCindervale.bundle/Contents/Info.plist
in_archive runtime "a MinGW runtime DLL beside the plugin" $'holds other files than listed:\n> libstdc++-6.dll' \
  "$zip_name" touch libstdc++-6.dll
in_archive oldreadme "README.txt of another version" "README.txt does not name version $version" "$tar_name" \
  sed -i "s/Qori Cindervale $version/Qori Cindervale 0.9.0/" README.txt
in_archive nopasstimes "README.txt without FX_PASS_TIMES" "README.txt does not explain FX_PASS_TIMES" "$zip_name" \
  sed -i '/FX_PASS_TIMES/d' README.txt
in_archive noperf "README.txt without FX_PERF" "README.txt does not explain FX_PERF" "$tar_name" \
  sed -i '/FX_PERF/d' README.txt
in_archive nomin "the Mac README.txt without the minimum macOS" "README.txt does not state macOS $min" "$mac_name" \
  sed -i "s/macOS $min or later/macOS 10.15 or later/g" README.txt
in_archive notexecutable "the bundle's executable stored without its executable bit" \
  "$mac_name: the bundle's executable is not stored as executable (0755)" "$mac_name" \
  chmod a-x QoriCindervale.bundle/Contents/MacOS/QoriCindervale

# Every placeholder of packaging/README.txt.in left unfilled in a README.txt (the
# platform's own when only its lines use it; the Windows one with its CRLF line ends), and
# those of Info.plist.in in the bundle's Info.plist.
platforms=(windows linux macos)
i=0
for placeholder in $(grep -ohE '@[A-Z][A-Z0-9_]*@' "$root/packaging/README.txt.in" | sort -u); do
  platform=$(grep -m1 -F "$placeholder" "$root/packaging/README.txt.in" | sed -n 's/^\(windows\|linux\|macos\)|.*/\1/p')
  [ -n "$platform" ] || { platform=${platforms[$((i % 3))]}; i=$((i + 1)); }
  edit=append
  [ "$platform" = windows ] && edit=append_crlf
  in_archive "readme-$platform-${placeholder//@/}" "$placeholder left in the $platform README.txt" \
    $'placeholders left unfilled:\n'"README.txt:$placeholder" "${archive_of[$platform]}" \
    $edit README.txt "Left unfilled: $placeholder"
done
for placeholder in $(grep -ohE '@[A-Z][A-Z0-9_]*@' "$root/packaging/Info.plist.in" | sort -u); do
  case $placeholder in
    @VERSION@) value=$version ;;
    @MACOS_MIN@) value=$min ;;
    *) echo "FAIL: Info.plist.in has $placeholder, whose value this test does not know"; failures=$((failures + 1)); continue ;;
  esac
  in_archive "plist-${placeholder//@/}" "$placeholder left in the bundle's Info.plist" \
    $'placeholders left unfilled:\n'"QoriCindervale.bundle/Contents/Info.plist:$placeholder" "$mac_name" \
    sed -i "s|<string>$value</string>|<string>$placeholder</string>|" QoriCindervale.bundle/Contents/Info.plist
done
# Every platform marker of README.txt.in left on a line of the README.txt it would go to
# (the marker's platform, or Linux's for "tool|").
for marker in $(sed -n 's/^\([a-z]*\)|.*/\1/p' "$root/packaging/README.txt.in" | sort -u); do
  platform=linux
  [ -n "${archive_of[$marker]:-}" ] && platform=$marker
  line=$(grep -m1 "^$marker|" "$root/packaging/README.txt.in")
  in_archive "marker-$marker" "the platform marker '$marker|' left in the $platform README.txt" \
    $'README.txt keeps the template\'s platform markers:\n'":$line" "${archive_of[$platform]}" append README.txt "$line"
done

# Packed otherwise than make-dist.sh packs the same builds.
EPOCH=$((SOURCE_DATE_EPOCH + 86400)) in_archive redated "an archive dated otherwise" \
  "$zip_name differs when packed again" "$zip_name" true

# The binaries as shipped, from stand-in builds made wrong.
b=$(variant build-exports build)
linux_plugin "$b/QoriCindervale.so"
BUILD=$b from_builds so-exports "a Linux plugin that exports its helper" \
  "QoriCindervale.so: Helper SetLogCallback plugMain"
b=$(variant win-exports build-win)
windows_plugin "$b/QoriCindervale.dll"
WIN=$b from_builds dll-exports "a Windows plugin that exports its helper" \
  "QoriCindervale.dll: Helper SetLogCallback plugMain"
b=$(variant build-rpath build)
linux_plugin "$b/QoriCindervale.so" -Wl,--version-script="$root/ffgl/exports/plugin.map" -Wl,-rpath,/opt/qori/lib
BUILD=$b from_builds so-rpath "a Linux plugin with a fixed library folder" \
  "QoriCindervale.so looks for libraries in a fixed folder"
b=$(variant build-tool-rpath build)
linux_tool "$b/ffgl-render" -Wl,-rpath,/opt/qori/lib
BUILD=$b from_builds tool-rpath "a Linux ffgl-render with a fixed library folder" \
  "ffgl-render looks for libraries in a fixed folder"
b=$(variant win-runtime build-win)
windows_tool "$b/ffgl-render.exe" -DTHREADS -pthread
WIN=$b from_builds exe-runtime "a Windows ffgl-render that needs MinGW's pthread DLL" \
  "ffgl-render.exe depends on MinGW runtime DLLs"
b=$(variant build-mac-thin build-mac)
llvm-lipo-14 "$b/QoriCindervale.bundle/Contents/MacOS/QoriCindervale" -thin arm64 -output thin.arm64
cp thin.arm64 "$b/QoriCindervale.bundle/Contents/MacOS/QoriCindervale"
MAC=$b from_builds mac-thin "a Mac bundle with one architecture" "the executable's architectures are 'arm64 '"

if [ $failures -ne 0 ]; then
  echo "$failures of the release checks did not hold"
  exit 1
fi
echo "every release check holds: the sound packages pass, each broken set fails for its reason"
