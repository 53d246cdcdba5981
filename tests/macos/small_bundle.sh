# shellcheck shell=bash disable=SC2154 # root, version and min come from the caller
# Small macOS plugin bundles for the checks' fault tests, sourced by
# tests/macos/bundle_check_faults.sh and tests/package/dist_check_faults.sh. A few lines of C
# are compiled for both architectures by clang and linked by ld64.lld against a libSystem
# stub written here, so nothing of the real build or of the Zig toolchain is needed.
#
# The caller sets root (the checkout), version and min (the minimum macOS) and works in a
# folder of its own; small_bundle_setup writes the stubs and the export list there.

library_stub() {  # FILE INSTALL_NAME
  cat >"$1" <<STUB
--- !tapi-tbd
tbd-version: 4
targets: [ x86_64-macos, arm64-macos ]
install-name: '$2'
current-version: 1292.100.5
exports:
  - targets: [ x86_64-macos, arm64-macos ]
    symbols: [ dyld_stub_binder, _puts ]
...
STUB
}

small_bundle_setup() {
  library_stub libSystem.tbd /usr/lib/libSystem.B.dylib
  printf '_plugMain\n_SetLogCallback\n' >exports.txt
}

# The plugin's two entry points and one helper that is not to be exported. NOTE is a string
# the binary carries (a build path in one case).
plugin_source() {  # NOTE
  cat <<SOURCE
int puts(const char*);
static const char* const note = "$1";
int Helper(void) { return puts(note); }
void* plugMain(unsigned code, void* value, void* instance) { Helper(); return value; }
void SetLogCallback(void* callback) { (void)callback; }
SOURCE
}

# One slice: ARCH OUT [extra linker arguments...]. From the caller: NOTE, MINOS and
# LIBRARY, the libraries to link (libSystem.tbd when unset; empty for none).
slice() {
  local arch=$1 out=$2 triple=arm64-apple-macos11
  shift 2
  [ "$arch" = x86_64 ] && triple=x86_64-apple-macos11
  plugin_source "${NOTE:-plain}" >"$out.c"
  clang-14 --target="$triple" -O1 -fvisibility=default -c "$out.c" -o "$out.o"
  # An older minimum than the objects' draws a warning, which is the point of that case.
  # shellcheck disable=SC2086 # LIBRARY is a list of files
  ld64.lld-14 -arch "$arch" -platform_version macos "${MINOS:-$min}" "$min" -bundle -o "$out" "$out.o" \
    ${LIBRARY-libSystem.tbd} -adhoc_codesign "$@" 2>"$out.link" || { cat "$out.link" >&2; return 1; }
}

# A bundle NAME from the slices X86_64 and ARM64 and Info.plist.
join_slices() {  # NAME X86_64 ARM64
  mkdir -p "$1.bundle/Contents/MacOS"
  llvm-lipo-14 -create "$2" "$3" -output "$1.bundle/Contents/MacOS/QoriCindervale"
  sed -e "s/@VERSION@/$version/g" -e "s/@MACOS_MIN@/$min/g" "$root/packaging/Info.plist.in" \
    >"$1.bundle/Contents/Info.plist"
}

# A bundle NAME from two slices (the same extra arguments for both) and Info.plist; the
# slices stay beside it as NAME.x86_64 and NAME.arm64. EXPORTS (when set, even empty)
# replaces the export list.
bundle() {  # NAME [extra linker arguments...]
  local name=$1
  shift
  # shellcheck disable=SC2086 # EXPORTS is a list of linker arguments
  slice x86_64 "$name.x86_64" ${EXPORTS--exported_symbols_list exports.txt} "$@"
  # shellcheck disable=SC2086
  slice arm64 "$name.arm64" ${EXPORTS--exported_symbols_list exports.txt} "$@"
  join_slices "$name" "$name.x86_64" "$name.arm64"
}
