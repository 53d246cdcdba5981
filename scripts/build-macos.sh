#!/usr/bin/env bash
# Builds the macOS plugin bundle on Linux and checks it:
#
#   scripts/build-macos.sh [OUT_DIR] [JOBS]
#
# OUT_DIR (build-mac/) gets one CMake build per architecture, x86_64/ and arm64/
# (cmake/zig-macos.cmake), Zig's cache zig-cache/ shared by both, and
#   QoriCindervale.bundle/Contents/Info.plist          from packaging/Info.plist.in
#   QoriCindervale.bundle/Contents/MacOS/QoriCindervale  both slices joined by llvm-lipo
# then scripts/check-macos.sh checks the bundle. The toolchain comes from
# scripts/install-deps.sh macos; nothing is downloaded here.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-mac}
jobs=${2:-2}

version=$(head -n1 VERSION)
min=$(sed -n 's/^set(FX_MACOS_MIN_VERSION \([0-9.]*\)).*/\1/p' cmake/zig-macos.cmake)
[ -n "$min" ] || { echo "build-macos: no FX_MACOS_MIN_VERSION in cmake/zig-macos.cmake" >&2; exit 1; }

mkdir -p "$out"
cache="$(cd "$out" && pwd)/zig-cache"
for arch in x86_64 arm64; do
  if [ ! -f "$out/$arch/CMakeCache.txt" ]; then
    cmake -S . -B "$out/$arch" -DCMAKE_TOOLCHAIN_FILE=cmake/zig-macos.cmake -DFX_MACOS_ARCH="$arch" \
      -DFX_ZIG_CACHE_DIR="$cache" -DCMAKE_BUILD_TYPE=Release -DFX_BUILD_TESTS=OFF -DFX_BUILD_TOOLS=OFF
  fi
  cmake --build "$out/$arch" -j "$jobs"
done

# Put together beside the old bundle and moved into place whole.
bundle="$out/QoriCindervale.bundle"
rm -rf "$bundle.partial"
mkdir -p "$bundle.partial/Contents/MacOS"
llvm-lipo-14 -create "$out/x86_64/QoriCindervale" "$out/arm64/QoriCindervale" \
  -output "$bundle.partial/Contents/MacOS/QoriCindervale"
sed -e "s/@VERSION@/$version/g" -e "s/@MACOS_MIN@/$min/g" packaging/Info.plist.in >"$bundle.partial/Contents/Info.plist"
rm -rf "$bundle"
mv "$bundle.partial" "$bundle"
./scripts/check-macos.sh "$bundle"
