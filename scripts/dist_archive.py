#!/usr/bin/env python3
"""Writes a release archive that is the same bytes for the same staged files.

    dist_archive.py zip|tar.gz ARCHIVE STAGE_DIR EPOCH

Every regular file under STAGE_DIR goes in, under the stage folder's own name, in sorted
order, with the time EPOCH (seconds since 1970, UTC), owner 0 and mode 0755 for
executables or 0644 for the rest. Nothing of the machine that packs them (user names,
umask, file times, order on disk, the archive's own name) reaches the archive. Folders
have no entries of their own; unpacking makes them.

    dist_archive.py list [--modes] ARCHIVE

Prints the entry names of a .zip or .tar.gz in the order the archive stores them, one a
line; with --modes each name follows its permission bits in octal ("755 NAME").
"""
import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def staged_files(stage):
    """(name in the archive, path on disk), sorted by name."""
    top = os.path.basename(os.path.normpath(stage))
    files = []
    for root, _, names in os.walk(stage):
        for name in names:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, stage).replace(os.sep, "/")
            files.append((top + "/" + rel, path))
    return sorted(files)


def mode_of(path):
    return 0o755 if os.access(path, os.X_OK) else 0o644


def write_zip(archive, files, epoch):
    # Zip times are local-time fields without a zone; the UTC reading of EPOCH is used.
    # They start in 1980.
    date_time = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(archive, "w") as z:
        for name, path in files:
            info = zipfile.ZipInfo(name, date_time)
            info.create_system = 3  # Unix, so that the mode below counts
            info.external_attr = (0o100000 | mode_of(path)) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)


def write_tar_gz(archive, files, epoch):
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w", format=tarfile.GNU_FORMAT) as t:
        for name, path in files:
            info = tarfile.TarInfo(name)
            info.size = os.path.getsize(path)
            info.mtime = epoch
            info.mode = mode_of(path)
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            with open(path, "rb") as f:
                t.addfile(info, f)
    # gzip's header holds a time and a file name: the same fixed time, and no name.
    with open(archive, "wb") as out, gzip.GzipFile(filename="", mode="wb", fileobj=out,
                                                   compresslevel=9, mtime=epoch) as z:
        z.write(data.getvalue())


def stored_entries(archive):
    """(permission bits, name) of each entry, in the archive's own order."""
    if archive.endswith(".zip"):
        with zipfile.ZipFile(archive) as z:
            return [((info.external_attr >> 16) & 0o7777, info.filename) for info in z.infolist()]
    with tarfile.open(archive, "r:gz") as t:
        return [(member.mode & 0o7777, member.name) for member in t.getmembers()]


def main():
    if len(sys.argv) in (3, 4) and sys.argv[1] == "list":
        modes = sys.argv[2] == "--modes"
        if len(sys.argv) != (4 if modes else 3):
            sys.exit(__doc__)
        for mode, name in stored_entries(sys.argv[-1]):
            print(f"{mode:o} {name}" if modes else name)
        return
    if len(sys.argv) != 5 or sys.argv[1] not in ("zip", "tar.gz"):
        sys.exit(__doc__)
    kind, archive, stage, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    files = staged_files(stage)
    if not files:
        sys.exit("dist_archive: nothing staged in " + stage)
    (write_zip if kind == "zip" else write_tar_gz)(archive, files, epoch)


if __name__ == "__main__":
    main()
