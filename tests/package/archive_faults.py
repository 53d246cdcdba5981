#!/usr/bin/env python3
"""Unpacks and packs release archives for the release checks' fault cases
(tests/package/dist_check_faults.sh), with scripts/dist_archive.py's own writers:

    archive_faults.py unpack ARCHIVE DIR
        Extracts a .zip or .tar.gz into DIR with the permission bits it stores, so that
        packing again keeps an executable executable.

    archive_faults.py unsorted ARCHIVE STAGE_DIR EPOCH
        Packs STAGE_DIR as dist_archive.py does, except that the first two entries are
        stored the other way round: sound in every byte but the order.
"""
import os
import sys
import tarfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import dist_archive  # noqa: E402


def unpack(archive, folder):
    if archive.endswith(".zip"):
        with zipfile.ZipFile(archive) as z:
            for info in z.infolist():
                path = z.extract(info, folder)
                os.chmod(path, (info.external_attr >> 16) & 0o777)
    else:
        with tarfile.open(archive, "r:gz") as t:
            t.extractall(folder)


def unsorted(archive, stage, epoch):
    files = dist_archive.staged_files(stage)
    files[0], files[1] = files[1], files[0]
    write = dist_archive.write_zip if archive.endswith(".zip") else dist_archive.write_tar_gz
    write(archive, files, int(epoch))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "unpack":
        unpack(*sys.argv[2:])
    elif len(sys.argv) == 5 and sys.argv[1] == "unsorted":
        unsorted(*sys.argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
