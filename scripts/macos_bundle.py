#!/usr/bin/env python3
"""Reads the parts of a macOS plugin bundle that the llvm tools do not judge:

    macos_bundle.py plist INFO_PLIST VERSION MIN_MACOS
        Info.plist is a well-formed property list naming a loadable bundle (package type
        BNDL) with an executable, a reverse-DNS identifier, VERSION as both version strings
        and MIN_MACOS as its minimum system. Prints the executable's name.

    macos_bundle.py signature MACHO ARCH
        The ARCH slice (arm64, x86_64) of a Mach-O file, universal or thin, carries an
        ad-hoc code signature whose page hashes match the slice's bytes, as macOS checks
        them when it loads the code: a slice changed after signing fails.

Exits 1 with the reason on the first fault.
"""
import hashlib
import plistlib
import re
import struct
import sys

CPU_TYPES = {"x86_64": 0x01000007, "arm64": 0x0100000C}
FAT_MAGIC = 0xCAFEBABE
MH_MAGIC_64 = 0xFEEDFACF
LC_CODE_SIGNATURE = 0x1D
SUPERBLOB_MAGIC = 0xFADE0CC0
CODEDIRECTORY_MAGIC = 0xFADE0C02
CS_ADHOC = 0x2
HASHES = {1: (hashlib.sha1, 20), 2: (hashlib.sha256, 32)}


def fail(message):
    sys.exit("macos_bundle: " + message)


def check_plist(path, version, min_macos):
    try:
        with open(path, "rb") as f:
            info = plistlib.load(f, fmt=plistlib.FMT_XML)
    except Exception as e:  # any parse error is the finding
        fail(f"{path} is not a well-formed property list: {e}")
    if not isinstance(info, dict):
        fail(f"{path} holds no dictionary")
    wanted = {
        "CFBundlePackageType": "BNDL",
        "CFBundleShortVersionString": version,
        "CFBundleVersion": version,
        "CFBundleInfoDictionaryVersion": "6.0",
        "LSMinimumSystemVersion": min_macos,
    }
    for key, value in wanted.items():
        if info.get(key) != value:
            fail(f"{path}: {key} is {info.get(key)!r}, not {value!r}")
    identifier = info.get("CFBundleIdentifier", "")
    if not isinstance(identifier, str) or not re.fullmatch(r"[A-Za-z][A-Za-z0-9-]*(\.[A-Za-z0-9-]+){2,}", identifier):
        fail(f"{path}: CFBundleIdentifier {identifier!r} is not a reverse-DNS name")
    executable = info.get("CFBundleExecutable", "")
    if not isinstance(executable, str) or not re.fullmatch(r"[A-Za-z0-9_.-]+", executable):
        fail(f"{path}: CFBundleExecutable {executable!r} is not a file name")
    print(executable)


def slice_of(data, arch):
    """The bytes of the ARCH slice of a universal or thin Mach-O file."""
    (magic,) = struct.unpack_from(">I", data, 0)
    if magic == FAT_MAGIC:
        (count,) = struct.unpack_from(">I", data, 4)
        for i in range(count):
            cputype, _, offset, size, _ = struct.unpack_from(">iiIII", data, 8 + 20 * i)
            if cputype == CPU_TYPES[arch]:
                return data[offset:offset + size]
        fail(f"no {arch} slice")
    (cputype,) = struct.unpack_from("<i", data, 4)
    if struct.unpack_from("<I", data, 0)[0] != MH_MAGIC_64 or cputype != CPU_TYPES[arch]:
        fail(f"not a 64-bit Mach-O file for {arch}")
    return data


def code_signature_range(macho):
    if struct.unpack_from("<I", macho, 0)[0] != MH_MAGIC_64:
        fail("the slice is not a 64-bit Mach-O image")
    ncmds, _ = struct.unpack_from("<II", macho, 16)
    at = 32
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", macho, at)
        if cmd == LC_CODE_SIGNATURE:
            return struct.unpack_from("<II", macho, at + 8)
        at += size
    fail("the slice has no code signature (LC_CODE_SIGNATURE)")


def check_signature(path, arch):
    with open(path, "rb") as f:
        macho = slice_of(f.read(), arch)
    dataoff, datasize = code_signature_range(macho)
    blob = macho[dataoff:dataoff + datasize]
    if len(blob) < 12 or struct.unpack_from(">I", blob, 0)[0] != SUPERBLOB_MAGIC:
        fail(f"{arch}: the signature is not a code-signing blob")
    (count,) = struct.unpack_from(">I", blob, 8)
    directory = None
    for i in range(count):
        slot, offset = struct.unpack_from(">II", blob, 12 + 8 * i)
        if slot == 0:
            directory = offset
    if directory is None or struct.unpack_from(">I", blob, directory)[0] != CODEDIRECTORY_MAGIC:
        fail(f"{arch}: the signature has no code directory")
    (_, _, _, flags, hash_offset, _, _, code_slots, code_limit, hash_size, hash_type, _, page_log2) = \
        struct.unpack_from(">IIIIIIIIIBBBB", blob, directory)
    if not flags & CS_ADHOC:
        fail(f"{arch}: the signature is not ad hoc (flags {flags:#x})")
    if hash_type not in HASHES or HASHES[hash_type][1] != hash_size:
        fail(f"{arch}: unknown hash type {hash_type} of {hash_size} bytes")
    if code_limit != dataoff:
        fail(f"{arch}: the signature covers {code_limit} bytes, the code before it is {dataoff}")
    page = 1 << page_log2
    if code_slots != (code_limit + page - 1) // page:
        fail(f"{arch}: {code_slots} page hashes for {code_limit} bytes in pages of {page}")
    hasher = HASHES[hash_type][0]
    for i in range(code_slots):
        stored = blob[directory + hash_offset + i * hash_size:directory + hash_offset + (i + 1) * hash_size]
        if hasher(macho[i * page:min((i + 1) * page, code_limit)]).digest() != stored:
            fail(f"{arch}: page {i} does not match its hash: the slice changed after it was signed")


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "plist":
        check_plist(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "signature" and sys.argv[3] in CPU_TYPES:
        check_signature(*sys.argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
