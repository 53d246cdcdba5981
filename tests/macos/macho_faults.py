#!/usr/bin/env python3
"""Breaks one slice of a signed universal Mach-O file in one way, for the bundle checks'
fault cases (tests/macos/bundle_check_faults.sh):

    macho_faults.py signature MACHO
        Runs scripts/macos_bundle.py's signature reader, in this one process, on MACHO (a
        sound signed universal file, which must pass) and on copies of it each broken in
        one part of the arm64 code signature: a byte of the first, a middle or the last
        page, the code limit, the slot count, the page size, the hash type and size, the
        ad-hoc flag, the hash offset, the blob's and the code directory's magic and the
        directory's slot in the blob's index. Each copy must be refused with the message
        that names its fault. Prints "ok: ..." or "FAIL: ..." per case; exits 1 on any
        FAIL.

    macho_faults.py edit MACHO ARCH FAULT
        Changes MACHO in place for a case that goes through scripts/check-macos.sh:
          last-page    one byte of the last signed page (prints the page's number)
          version-min  an LC_VERSION_MIN_MACOSX command beside LC_BUILD_VERSION
          platform-ios LC_BUILD_VERSION names iOS instead of macOS
        The load-command edits sign the slice's pages again, so that the signature still
        holds and only the command is at fault.

The page hashes can be computed again after an edit (sign_again), so that a case with a
changed code limit, slot count or load command is consistent in every other part: a
checker that skips the one part under test passes it.
"""
import hashlib
import os
import struct
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import macos_bundle  # noqa: E402  (the reader under test)

# The reader's own constants, so the faults and the check speak of the same numbers.
CPU_TYPES = macos_bundle.CPU_TYPES
LC_SEGMENT_64 = 0x19
LC_CODE_SIGNATURE = macos_bundle.LC_CODE_SIGNATURE
LC_VERSION_MIN_MACOSX = 0x24
LC_BUILD_VERSION = 0x32
PLATFORM_IOS = 2
CS_ADHOC = macos_bundle.CS_ADHOC
HASHERS = {1: hashlib.sha1, 2: hashlib.sha256}

# Offsets in the code directory (big-endian, as Apple lays it out).
CD_MAGIC, CD_FLAGS, CD_HASH_OFFSET, CD_CODE_SLOTS, CD_CODE_LIMIT = 0, 12, 16, 28, 32
CD_HASH_SIZE, CD_HASH_TYPE, CD_PAGE_LOG2 = 36, 37, 39


class Slice:
    """One architecture's slice inside a universal file's bytes, with its signature."""

    def __init__(self, data, arch):
        self.data = data
        (count,) = struct.unpack_from(">I", data, 4)
        for i in range(count):
            cputype, _, offset, size, _ = struct.unpack_from(">iiIII", data, 8 + 20 * i)
            if cputype == CPU_TYPES[arch]:
                self.base = offset
                break
        else:
            raise SystemExit(f"macho_faults: no {arch} slice")
        self.ncmds, self.sizeofcmds = struct.unpack_from("<II", data, self.base + 16)
        self.dataoff = self.command_field(LC_CODE_SIGNATURE, 8)
        self.blob = self.base + self.dataoff
        # The index entry of type 0 is the code directory.
        (entries,) = struct.unpack_from(">I", data, self.blob + 8)
        for i in range(entries):
            kind, offset = struct.unpack_from(">II", data, self.blob + 12 + 8 * i)
            if kind == 0:
                self.index_entry = self.blob + 12 + 8 * i
                self.directory = self.blob + offset

    def commands(self):
        """(file offset, cmd, cmdsize) of each load command."""
        at = self.base + 32
        for _ in range(self.ncmds):
            cmd, size = struct.unpack_from("<II", self.data, at)
            yield at, cmd, size
            at += size

    def command_field(self, wanted, field):
        for at, cmd, _ in self.commands():
            if cmd == wanted:
                return struct.unpack_from("<I", self.data, at + field)[0]
        raise SystemExit(f"macho_faults: no load command {wanted:#x}")

    def cd(self, field, fmt=">I"):
        return struct.unpack_from(fmt, self.data, self.directory + field)[0]

    def set_cd(self, field, value, fmt=">I"):
        struct.pack_into(fmt, self.data, self.directory + field, value)

    @property
    def page(self):
        return 1 << self.cd(CD_PAGE_LOG2, "B")

    @property
    def slots(self):
        return self.cd(CD_CODE_SLOTS)

    @property
    def limit(self):
        return self.cd(CD_CODE_LIMIT)

    def flip(self, offset):
        """Changes the byte at OFFSET in the slice."""
        self.data[self.base + offset] ^= 0xFF

    def sign_again(self):
        """Writes every page hash from the slice's bytes and the directory's fields."""
        size, hasher = self.cd(CD_HASH_SIZE, "B"), HASHERS[self.cd(CD_HASH_TYPE, "B")]
        hashes = self.directory + self.cd(CD_HASH_OFFSET)
        for i in range(self.slots):
            start, end = self.base + i * self.page, self.base + min((i + 1) * self.page, self.limit)
            self.data[hashes + i * size:hashes + (i + 1) * size] = hasher(self.data[start:end]).digest()

    def add_command(self, command):
        """Appends a load command in the header's free space after the last one."""
        end = self.base + 32 + self.sizeofcmds
        if any(self.data[end:end + len(command)]):
            raise SystemExit("macho_faults: no free space after the load commands")
        self.data[end:end + len(command)] = command
        self.ncmds += 1
        self.sizeofcmds += len(command)
        struct.pack_into("<II", self.data, self.base + 16, self.ncmds, self.sizeofcmds)


# --- the signature cases: each takes a Slice, breaks it, and returns the words of the
# --- message that must name its fault.

def first_page(s):
    s.flip(32 + s.sizeofcmds)  # the header's free space after the load commands
    return "arm64: page 0 does not match its hash"


def middle_page(s):
    page = s.slots // 2
    s.flip(page * s.page + s.page - 1)
    return f"arm64: page {page} does not match its hash"


def last_page(s):
    s.flip(s.limit - 1)
    return f"arm64: page {s.slots - 1} does not match its hash"


def limit_short(s):
    # The signature stops at the last whole page: the tail of the code before the
    # signature (here the export table and the symbols) is signed by nothing.
    limit = (s.dataoff - 1) // s.page * s.page
    s.set_cd(CD_CODE_LIMIT, limit)
    s.set_cd(CD_CODE_SLOTS, (limit + s.page - 1) // s.page)
    s.sign_again()
    return f"arm64: the signature covers {limit} bytes, the code before it is {s.dataoff}"


def limit_long(s):
    # The code limit runs into the signature's own first bytes.
    limit = s.dataoff + 8
    s.set_cd(CD_CODE_LIMIT, limit)
    s.set_cd(CD_CODE_SLOTS, (limit + s.page - 1) // s.page)
    s.sign_again()
    return f"arm64: the signature covers {limit} bytes, the code before it is {s.dataoff}"


def slots_fewer(s):
    # One page hash fewer for the same code limit: the last page is checked by nothing.
    s.set_cd(CD_CODE_SLOTS, s.slots - 1)
    return f"arm64: {s.slots} page hashes for {s.limit} bytes in pages of {s.page}"


def slots_more(s):
    s.set_cd(CD_CODE_SLOTS, s.slots + 1)
    return f"arm64: {s.slots} page hashes for {s.limit} bytes in pages of {s.page}"


def page_size(s):
    # The hashes are of 4 KiB pages; the directory says 8 KiB.
    s.set_cd(CD_PAGE_LOG2, s.cd(CD_PAGE_LOG2, "B") + 1, "B")
    return f"arm64: {s.slots} page hashes for {s.limit} bytes in pages of {s.page}"


def hash_type(s):
    # SHA-1 named, but 32-byte slots: the size belongs to no hash the type could mean.
    s.set_cd(CD_HASH_TYPE, 1, "B")
    return "arm64: unknown hash type 1 of 32 bytes"


def unknown_hash_type(s):
    s.set_cd(CD_HASH_TYPE, 4, "B")
    return "arm64: unknown hash type 4 of 32 bytes"


def hash_size(s):
    s.set_cd(CD_HASH_SIZE, 20, "B")
    return "arm64: unknown hash type 2 of 20 bytes"


def not_ad_hoc(s):
    flags = s.cd(CD_FLAGS) & ~CS_ADHOC
    s.set_cd(CD_FLAGS, flags)
    return f"arm64: the signature is not ad hoc (flags {flags:#x})"


def hash_offset(s):
    # The hashes start one slot later: page 0 is compared with page 1's hash.
    s.set_cd(CD_HASH_OFFSET, s.cd(CD_HASH_OFFSET) + s.cd(CD_HASH_SIZE, "B"))
    return "arm64: page 0 does not match its hash"


def blob_magic(s):
    s.data[s.blob + 3] ^= 0xFF
    return "arm64: the signature is not a code-signing blob"


def directory_magic(s):
    s.data[s.directory + 3] ^= 0xFF
    return "arm64: the signature has no code directory"


def directory_slot(s):
    # The index names the directory as another kind of blob (0x10000, the CMS signature).
    struct.pack_into(">I", s.data, s.index_entry, 0x10000)
    return "arm64: the signature has no code directory"


SIGNATURE_CASES = [
    ("a byte of the first page changed after signing", first_page),
    ("a byte of a middle page changed after signing", middle_page),
    ("a byte of the last page changed after signing", last_page),
    ("a code limit a page short of the code, its hashes signed again", limit_short),
    ("a code limit into the signature, its hashes signed again", limit_long),
    ("one page hash fewer than the code limit needs", slots_fewer),
    ("one page hash more than the code limit needs", slots_more),
    ("a page size other than the one hashed", page_size),
    ("SHA-1 named as the hash type of 32-byte hashes", hash_type),
    ("a hash type that is neither SHA-1 nor SHA-256", unknown_hash_type),
    ("a hash size that is not SHA-256's", hash_size),
    ("the ad-hoc flag cleared", not_ad_hoc),
    ("the hash offset moved by one hash", hash_offset),
    ("the signature blob's magic number broken", blob_magic),
    ("the code directory's magic number broken", directory_magic),
    ("the code directory filed under another kind in the blob's index", directory_slot),
]


def refusal(path, arch):
    """The signature reader's message on PATH, or None when it passes it."""
    try:
        macos_bundle.check_signature(path, arch)
    except SystemExit as e:
        return str(e.code)
    except Exception as e:  # a reader that trips over a broken file has not judged it
        return f"{type(e).__name__}: {e}"
    return None


def run_signature_cases(path):
    with open(path, "rb") as f:
        sound = f.read()
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for arch in ("x86_64", "arm64"):
            message = refusal(path, arch)
            if message is not None:
                print(f"FAIL: the sound {arch} signature was refused: {message}")
                failures += 1
        for what, fault in SIGNATURE_CASES:
            data = bytearray(sound)
            reason = fault(Slice(data, "arm64"))
            case = os.path.join(work, fault.__name__)
            with open(case, "wb") as f:
                f.write(data)
            message = refusal(case, "arm64")
            if message is None:
                print(f"FAIL: {what}: the signature check passed it")
                failures += 1
            elif reason not in message:
                print(f"FAIL: {what}: refused, but not for '{reason}': {message}")
                failures += 1
            else:
                print(f"ok: {what} (refused: {reason})")
    return failures


def edit(path, arch, fault):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    s = Slice(data, arch)
    if fault == "last-page":
        s.flip(s.limit - 1)
        print(s.slots - 1)
    elif fault == "version-min":
        # LC_VERSION_MIN_MACOSX: cmd, cmdsize, version and sdk as 0xXXXXYYZZ (10.15).
        s.add_command(struct.pack("<IIII", LC_VERSION_MIN_MACOSX, 16, 0x000A0F00, 0x000A0F00))
        s.sign_again()
    elif fault == "platform-ios":
        for at, cmd, _ in s.commands():
            if cmd == LC_BUILD_VERSION:
                struct.pack_into("<I", data, at + 8, PLATFORM_IOS)
        s.sign_again()
    else:
        sys.exit(__doc__)
    with open(path, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "signature":
        sys.exit(1 if run_signature_cases(sys.argv[2]) else 0)
    if len(sys.argv) == 5 and sys.argv[1] == "edit" and sys.argv[3] in CPU_TYPES:
        edit(*sys.argv[2:])
        return
    sys.exit(__doc__)


if __name__ == "__main__":
    main()
