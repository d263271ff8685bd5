"""A package manager's archive (.dek, a zip) made reproducibly, or unpacked.

Usage: dek.py write FOLDER TARGET.dek EPOCH   zips what FOLDER holds, every
           entry dated EPOCH (the last commit's time), in sorted order
       dek.py extract ARCHIVE.dek FOLDER   unpacks it, or exits with 1 (and
           writes nothing) unless its one top folder is quavelet/ and no
           entry reaches outside it
"""
import os
import sys
import time
import zipfile


def write(stage, target, epoch):
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # zip dates start in 1980
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as z:
        for folder, dirs, files in os.walk(stage):
            dirs.sort()
            rel = os.path.relpath(folder, stage)
            if rel != ".":
                entry = zipfile.ZipInfo(rel + "/", stamp)
                entry.external_attr = (0o40755 << 16) | 0x10
                z.writestr(entry, b"")
            for f in sorted(files):
                path = os.path.join(folder, f)
                entry = zipfile.ZipInfo(os.path.join(rel, f), stamp)
                entry.external_attr = (0o100755 if os.access(path, os.X_OK) else 0o100644) << 16
                entry.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as data:
                    z.writestr(entry, data.read())


def extract(archive, target):
    with zipfile.ZipFile(archive) as z:
        names = z.namelist()
        if {n.split("/")[0] for n in names} != {"quavelet"} or any(
                n.startswith("/") or ".." in n.split("/") for n in names):
            sys.exit(1)
        z.extractall(target)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif len(sys.argv) == 4 and sys.argv[1] == "extract":
        extract(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
