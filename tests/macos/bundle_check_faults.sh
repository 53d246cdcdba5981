#!/usr/bin/env bash
# scripts/check-macos.sh against small bundles made here, one sound and the others each
# broken in one way: the sound one must pass and every broken one must fail, for the
# reason the check names. The bundles come from a few lines of C, compiled for both
# architectures by clang and linked by ld64.lld against a libSystem stub written here
# (tests/macos/small_bundle.sh), so nothing of the real build or of the Zig toolchain is
# needed. The parts of the code signature are broken one at a time in copies of the sound
# bundle's binary and judged by the signature reader itself (tests/macos/macho_faults.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd -P)
check="$root/scripts/check-macos.sh"
version=$(head -n1 "$root/VERSION")
min=$(sed -n 's/^set(FX_MACOS_MIN_VERSION \([0-9.]*\)).*/\1/p' "$root/cmake/zig-macos.cmake")
work=$(mktemp -d "${TMPDIR:-/tmp}/qori-macos-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
# The many python3 runs below (here and in the scripts under test) go straight to the
# interpreter that python3 names now: a version manager's shim on the PATH would cost a
# good part of a second each time.
mkdir "$work/bin"
ln -s "$(python3 -c 'import sys; print(sys.executable)')" "$work/bin/python3"
export PATH="$work/bin:$PATH"

# shellcheck source=tests/macos/small_bundle.sh
. "$root/tests/macos/small_bundle.sh"
small_bundle_setup
library_stub libElsewhere.tbd /opt/homebrew/lib/libElsewhere.dylib
library_stub libClimbing.tbd /usr/lib/../../opt/homebrew/lib/libElsewhere.dylib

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

# Each slice is judged on its own: one broken slice beside a sound one.
join_slices exports-x86_64 exports.x86_64 sound.arm64
expect fail exports-x86_64 "a helper exported by the x86_64 slice alone" "x86_64 exports '_Helper _SetLogCallback _plugMain '"

printf '_plugMain\n' >plugmain-only.txt
slice arm64 unexported.arm64 -exported_symbols_list plugmain-only.txt
join_slices unexported sound.x86_64 unexported.arm64
expect fail unexported "an entry point not exported" "arm64 exports '_plugMain '"

LIBRARY=libElsewhere.tbd bundle elsewhere
expect fail elsewhere "a library outside the system" "loads /opt/homebrew/lib/libElsewhere.dylib"

LIBRARY="libSystem.tbd libElsewhere.tbd" slice x86_64 beside.x86_64 -exported_symbols_list exports.txt
join_slices beside beside.x86_64 sound.arm64
expect fail beside "a library outside the system after libSystem" "x86_64 loads /opt/homebrew/lib/libElsewhere.dylib"

LIBRARY="libSystem.tbd libClimbing.tbd" slice arm64 climbing.arm64 -exported_symbols_list exports.txt
join_slices climbing sound.x86_64 climbing.arm64
expect fail climbing "a library path that climbs out of /usr/lib" "arm64 loads /usr/lib/../../opt/homebrew/lib/libElsewhere.dylib, a path through"

# Without libSystem the linker leaves puts to be found at load time, from no library.
LIBRARY="" slice arm64 nolibrary.arm64 -exported_symbols_list exports.txt -undefined dynamic_lookup
join_slices nolibrary sound.x86_64 nolibrary.arm64
expect fail nolibrary "no library at all" "arm64 loads no system library at all"

bundle rpath -rpath /opt/homebrew/lib
expect fail rpath "a fixed library folder" "LC_RPATH"

MINOS=10.15 bundle older
expect fail older "an older minimum macOS than stated" "LC_BUILD_VERSION says 'macos 10.15'"

MINOS=12.0 bundle newer
expect fail newer "a newer minimum macOS than stated" "LC_BUILD_VERSION says 'macos 12.0'"

# Load commands changed in a copy of the sound bundle, its pages signed again, so that
# only the command is at fault.
edited() {  # NAME ARCH FAULT: prints what macho_faults.py edit prints
  cp -R sound.bundle "$1.bundle"
  python3 "$root/tests/macos/macho_faults.py" edit "$1.bundle/Contents/MacOS/QoriCindervale" "$2" "$3"
}
edited ios x86_64 platform-ios
expect fail ios "LC_BUILD_VERSION for iOS" "x86_64: LC_BUILD_VERSION says 'ios $min'"

edited versionmin arm64 version-min
expect fail versionmin "an LC_VERSION_MIN_MACOSX beside LC_BUILD_VERSION" "arm64 also carries an older LC_VERSION_MIN_MACOSX"

bundle unsigned
slice arm64 unsigned.arm64 -exported_symbols_list exports.txt -no_adhoc_codesign
llvm-lipo-14 -create unsigned.x86_64 unsigned.arm64 -output unsigned.bundle/Contents/MacOS/QoriCindervale
expect fail unsigned "an unsigned arm64 slice" "no code signature"

bundle changed
patch_code changed.bundle/Contents/MacOS/QoriCindervale
expect fail changed "an arm64 slice changed after signing" "does not match its hash"

page=$(edited changed-x86_64 x86_64 last-page)
expect fail changed-x86_64 "the last page of the x86_64 slice changed after signing" "x86_64: page $page does not match its hash"

# Each part of the code signature (pages, code limit, slot count, page size, hash type and
# size, flags, hash offset, magic numbers, index) broken alone.
status=0
signature=$(python3 "$root/tests/macos/macho_faults.py" signature sound.bundle/Contents/MacOS/QoriCindervale 2>&1) ||
  status=$?
echo "$signature"
refused=$(grep -c '^FAIL' <<<"$signature" || true)
if [ $status -ne 0 ] && [ "$refused" -eq 0 ]; then
  echo "FAIL: the code signature's cases did not run"; refused=1
fi
failures=$((failures + refused))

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
