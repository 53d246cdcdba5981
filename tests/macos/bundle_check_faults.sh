#!/usr/bin/env bash
# scripts/check-macos.sh against small bundles made here, one sound and the others each
# broken in one way: the sound one must pass and every broken one must fail, for the
# reason the check names. The bundles come from a few lines of C, compiled for both
# architectures by clang and linked by ld64.lld against a libSystem stub written here, so
# nothing of the real build or of the Zig toolchain is needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd -P)
check="$root/scripts/check-macos.sh"
version=$(head -n1 "$root/VERSION")
min=$(sed -n 's/^set(FX_MACOS_MIN_VERSION \([0-9.]*\)).*/\1/p' "$root/cmake/zig-macos.cmake")
work=$(mktemp -d "${TMPDIR:-/tmp}/qori-macos-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

library_stub() {  # FILE INSTALL_NAME
  cat >"$1" <<EOF
--- !tapi-tbd
tbd-version: 4
targets: [ x86_64-macos, arm64-macos ]
install-name: '$2'
current-version: 1292.100.5
exports:
  - targets: [ x86_64-macos, arm64-macos ]
    symbols: [ dyld_stub_binder, _puts ]
...
EOF
}
library_stub libSystem.tbd /usr/lib/libSystem.B.dylib
library_stub libElsewhere.tbd /opt/homebrew/lib/libElsewhere.dylib
printf '_plugMain\n_SetLogCallback\n' >exports.txt

# The plugin's two entry points and one helper that is not to be exported. NOTE is a string
# the binary carries (a build path in one case).
plugin_source() {  # NOTE
  cat <<EOF
int puts(const char*);
static const char* const note = "$1";
int Helper(void) { return puts(note); }
void* plugMain(unsigned code, void* value, void* instance) { Helper(); return value; }
void SetLogCallback(void* callback) { (void)callback; }
EOF
}

# One slice: ARCH OUT [extra linker arguments...]; NOTE and MINOS come from the caller.
slice() {
  local arch=$1 out=$2 triple=arm64-apple-macos11
  shift 2
  [ "$arch" = x86_64 ] && triple=x86_64-apple-macos11
  plugin_source "${NOTE:-plain}" >"$out.c"
  clang-14 --target="$triple" -O1 -fvisibility=default -c "$out.c" -o "$out.o"
  # An older minimum than the objects' draws a warning, which is the point of that case.
  ld64.lld-14 -arch "$arch" -platform_version macos "${MINOS:-$min}" "$min" -bundle -o "$out" "$out.o" \
    "${LIBRARY:-libSystem.tbd}" -adhoc_codesign "$@" 2>"$out.link" || { cat "$out.link" >&2; return 1; }
}

# A bundle NAME from two slices (the same extra arguments for both) and Info.plist.
bundle() {  # NAME [extra linker arguments...]
  local name=$1
  shift
  slice x86_64 "$name.x86_64" ${EXPORTS--exported_symbols_list exports.txt} "$@"
  slice arm64 "$name.arm64" ${EXPORTS--exported_symbols_list exports.txt} "$@"
  mkdir -p "$name.bundle/Contents/MacOS"
  llvm-lipo-14 -create "$name.x86_64" "$name.arm64" -output "$name.bundle/Contents/MacOS/QoriCindervale"
  sed -e "s/@VERSION@/$version/g" -e "s/@MACOS_MIN@/$min/g" "$root/packaging/Info.plist.in" \
    >"$name.bundle/Contents/Info.plist"
}

# Changes one byte of the arm64 slice's code after it was signed.
patch_code() {  # FILE
  python3 - "$1" <<'EOF'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
count = struct.unpack_from(">I", data, 4)[0]
for i in range(count):
    cputype, _, offset, size, _ = struct.unpack_from(">iiIII", data, 8 + 20 * i)
    if cputype != 0x0100000C:
        continue
    ncmds = struct.unpack_from("<I", data, offset + 16)[0]
    at = offset + 32
    for _ in range(ncmds):
        cmd, cmdsize = struct.unpack_from("<II", data, at)
        if cmd == 0x19:  # LC_SEGMENT_64
            nsects = struct.unpack_from("<I", data, at + 64)[0]
            for s in range(nsects):
                section = at + 72 + 80 * s
                if data[section:section + 16].rstrip(b"\0") == b"__text":
                    text = offset + struct.unpack_from("<I", data, section + 48)[0]
                    data[text] ^= 0xFF
                    open(path, "wb").write(data)
                    sys.exit(0)
        at += cmdsize
sys.exit("no arm64 __text section")
EOF
}

failures=0
expect() {  # pass|fail NAME WHAT [REASON]
  local want=$1 name=$2 what=$3 reason=${4:-} output status=0
  output=$("$check" "$name.bundle" "$version" 2>&1) || status=$?
  if [ "$want" = pass ] && [ $status -ne 0 ]; then
    echo "FAIL: $what: the check refused a sound bundle: $output"; failures=$((failures + 1))
  elif [ "$want" = fail ] && [ $status -eq 0 ]; then
    echo "FAIL: $what: the check passed it"; failures=$((failures + 1))
  elif [ "$want" = fail ] && ! grep -qF -- "$reason" <<<"$output"; then
    echo "FAIL: $what: refused, but not for '$reason': $output"; failures=$((failures + 1))
  else
    echo "ok: $what${reason:+ (refused: $reason)}"
  fi
}

bundle sound
expect pass sound "a sound bundle"

bundle thin
llvm-lipo-14 thin.bundle/Contents/MacOS/QoriCindervale -thin arm64 -output thin.arm64only
cp thin.arm64only thin.bundle/Contents/MacOS/QoriCindervale
expect fail thin "one architecture only" "architectures are 'arm64 '"

EXPORTS="" bundle exports
expect fail exports "a helper exported too" "exports '_Helper _SetLogCallback _plugMain '"

LIBRARY=libElsewhere.tbd bundle elsewhere
expect fail elsewhere "a library outside the system" "loads /opt/homebrew/lib/libElsewhere.dylib"

bundle rpath -rpath /opt/homebrew/lib
expect fail rpath "a fixed library folder" "LC_RPATH"

MINOS=10.15 bundle older
expect fail older "an older minimum macOS than stated" "LC_BUILD_VERSION says 'macos 10.15'"

MINOS=12.0 bundle newer
expect fail newer "a newer minimum macOS than stated" "LC_BUILD_VERSION says 'macos 12.0'"

bundle unsigned
slice arm64 unsigned.arm64 -exported_symbols_list exports.txt -no_adhoc_codesign
llvm-lipo-14 -create unsigned.x86_64 unsigned.arm64 -output unsigned.bundle/Contents/MacOS/QoriCindervale
expect fail unsigned "an unsigned arm64 slice" "no code signature"

bundle changed
patch_code changed.bundle/Contents/MacOS/QoriCindervale
expect fail changed "an arm64 slice changed after signing" "does not match its hash"

NOTE="$root/build-mac/arm64/plugin.o" bundle path
expect fail path "a build path in the binary" "names the build path"

EXPORTS="-exported_symbols_list exports.txt -dylib" bundle dylib
# -dylib after -bundle: the linker takes the last output kind.
expect fail dylib "a dynamic library instead of a bundle" "not a Mach-O bundle"

bundle version
sed -i "s/<string>$version<\/string>/<string>0.0.1<\/string>/" version.bundle/Contents/Info.plist
expect fail version "Info.plist of another version" "CFBundleShortVersionString is '0.0.1'"

bundle broken
sed -i 's/<\/dict>//' broken.bundle/Contents/Info.plist
expect fail broken "Info.plist not well formed" "not a well-formed property list"

bundle application
sed -i 's/<string>BNDL<\/string>/<string>APPL<\/string>/' application.bundle/Contents/Info.plist
expect fail application "Info.plist of an application" "CFBundlePackageType is 'APPL'"

bundle identifier
sed -i 's/<string>com\.qoricindervale\.QoriCindervale<\/string>/<string>QoriCindervale<\/string>/' identifier.bundle/Contents/Info.plist
expect fail identifier "an identifier that is not reverse-DNS" "is not a reverse-DNS name"

bundle renamed
mv renamed.bundle/Contents/MacOS/QoriCindervale renamed.bundle/Contents/MacOS/Qori
expect fail renamed "an executable of another name than Info.plist's" "which is not there"

bundle extra
touch extra.bundle/Contents/MacOS/.DS_Store
expect fail extra "another file in the bundle" "holds other files"

if [ $failures -ne 0 ]; then
  echo "$failures of the bundle checks did not hold"
  exit 1
fi
echo "every bundle check holds: the sound bundle passes, each broken one fails for its reason"
