#!/usr/bin/env bash
# Writes the release packages from finished builds:
#
#   scripts/make-dist.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR] [MACOS_BUILD_DIR] [OUT_DIR]
#
# OUT_DIR (dist/) afterwards holds exactly
#   QoriCindervale-<version>-windows-x64.zip
#   QoriCindervale-<version>-linux-x86_64.tar.gz
#   QoriCindervale-<version>-macos-universal.zip
#   SHA256SUMS
# Each archive has one folder of its own name with the plugin (the Mac's is the bundle
# QoriCindervale.bundle), ffgl-render (not on the Mac), README.txt and docs/ (install
# notes, parameter guide, picture sources and the pictures the guide shows). The version
# is the one line of VERSION. Archives are the same bytes for the same commit: every entry
# carries the commit's time (SOURCE_DATE_EPOCH when set) and sorted names, and the binaries
# hold no path or time of the build (the Linux and Windows ones are stripped copies; the
# Mac bundle goes as built, since its code signature covers every byte of it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
win=${2:-build-win}
mac=${3:-build-mac}
out=${4:-dist}

version=$(head -n1 VERSION)
[[ $version =~ ^([0-9]+)\.([0-9]+)\.[0-9]+$ ]] || { echo "make-dist: VERSION must be MAJOR.MINOR.PATCH, not '$version'" >&2; exit 1; }
record_version="${BASH_REMATCH[1]}.${BASH_REMATCH[2]}"

bundle="$mac/QoriCindervale.bundle"
for f in "$build/QoriCindervale.so" "$build/ffgl-render" "$win/QoriCindervale.dll" "$win/ffgl-render.exe" \
         "$bundle/Contents/Info.plist" "$bundle/Contents/MacOS/QoriCindervale"; do
  [ -f "$f" ] || { echo "make-dist: $f is missing; build it first (make dist does)" >&2; exit 1; }
done
# A build from before VERSION changed would ship under the wrong name.
built=$("$build/ffgl-render" --version)
[ "$built" = "ffgl-render $version" ] || { echo "make-dist: $build says '$built', VERSION says $version: rebuild" >&2; exit 1; }
macos_min=$(sed -n 's/^set(FX_MACOS_MIN_VERSION \([0-9.]*\)).*/\1/p' cmake/zig-macos.cmake)
python3 scripts/macos_bundle.py plist "$bundle/Contents/Info.plist" "$version" "$macos_min" >/dev/null ||
  { echo "make-dist: $bundle is not version $version for macOS $macos_min: rebuild (make macos)" >&2; exit 1; }

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  epoch=$SOURCE_DATE_EPOCH
elif epoch=$(git log -1 --format=%ct 2>/dev/null); then
  :
else
  epoch=1704067200  # not a git checkout and no SOURCE_DATE_EPOCH: a fixed 2024-01-01
fi

stage=$(mktemp -d "${TMPDIR:-/tmp}/qori-dist.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# The documents and the gallery pictures they show (links "gallery/NAME.png").
docs=(docs/install.md docs/parameters.md docs/picture-sources.md)
pictures=$(grep -oh '](gallery/[^)#]*)' "${docs[@]}" | sed 's/^](gallery\///; s/)$//' | sort -u)

# README.txt for one platform: lines marked "windows|", "linux|" or "macos|" belong to
# that platform, lines marked "tool|" to the packages that carry ffgl-render.
readme() {  # PLATFORM_KEY PLATFORM_TITLE GLIBC HAS_TOOL(yes|no)
  local tool=tool
  [ "$4" = yes ] || tool=none
  sed -e "/^$1|/{s/^$1|//;b;}" -e "/^$tool|/{s/^$tool|//;b;}" -e '/^[a-z]*|/d' packaging/README.txt.in |
    sed -e "s/@VERSION@/$version/g" -e "s/@RECORD_VERSION@/$record_version/g" \
        -e "s/@PLATFORM@/$2/g" -e "s/@GLIBC@/$3/g" -e "s/@MACOS_MIN@/$macos_min/g"
}

stage_common() {  # DIR
  mkdir -p "$1/docs/gallery"
  cp "${docs[@]}" "$1/docs/"
  for p in $pictures; do cp "docs/gallery/$p" "$1/docs/gallery/"; done
}

# Windows: the DLL and the tool, README.txt with Windows line ends.
windows_dir="$stage/QoriCindervale-$version-windows-x64"
stage_common "$windows_dir"
# strip writes the time into a PE header it rewrites, unless told a time: 0, as the linker
# left it (-Wl,--no-insert-timestamp).
for f in QoriCindervale.dll ffgl-render.exe; do
  SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-strip --strip-unneeded -o "$windows_dir/$f" "$win/$f"
done
readme windows "Windows, 64-bit" "" yes | sed 's/$/\r/' >"$windows_dir/README.txt"

# Linux: the .so and the tool; the newest glibc symbol version they need goes in README.txt.
linux_dir="$stage/QoriCindervale-$version-linux-x86_64"
stage_common "$linux_dir"
strip --strip-unneeded -o "$linux_dir/QoriCindervale.so" "$build/QoriCindervale.so"
strip --strip-unneeded -o "$linux_dir/ffgl-render" "$build/ffgl-render"
glibc=$(objdump -T "$linux_dir/QoriCindervale.so" "$linux_dir/ffgl-render" | grep -o 'GLIBC_[0-9.]*' |
        sed 's/GLIBC_//' | sort -uV | tail -n1)
readme linux "Linux, x86-64" "$glibc" yes >"$linux_dir/README.txt"

# macOS: the bundle as built and checked (scripts/build-macos.sh); it is not stripped, as
# its signature covers every byte of each slice and nothing here could sign it again.
mac_dir="$stage/QoriCindervale-$version-macos-universal"
stage_common "$mac_dir"
cp -R "$bundle" "$mac_dir/QoriCindervale.bundle"
readme macos "macOS $macos_min or later, universal" "" no >"$mac_dir/README.txt"

chmod -R u=rwX,go=rX "$stage"
rm -rf "$out"
mkdir -p "$out"
zip_name="QoriCindervale-$version-windows-x64.zip"
tar_name="QoriCindervale-$version-linux-x86_64.tar.gz"
mac_name="QoriCindervale-$version-macos-universal.zip"
python3 scripts/dist_archive.py zip "$out/$zip_name" "$windows_dir" "$epoch"
python3 scripts/dist_archive.py tar.gz "$out/$tar_name" "$linux_dir" "$epoch"
python3 scripts/dist_archive.py zip "$out/$mac_name" "$mac_dir" "$epoch"
(cd "$out" && sha256sum "$zip_name" "$tar_name" "$mac_name" >SHA256SUMS)
echo "make-dist: wrote $out/ (version $version, entries dated $(date -u -d "@$epoch" +%F))"
cat "$out/SHA256SUMS"
