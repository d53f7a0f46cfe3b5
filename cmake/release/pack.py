#!/usr/bin/env python3
"""Writes SHA256SUMS into a staged archive folder, then packs the folder the
same way every time: members sorted by name, every time stamp the commit's,
owner and group 0 with no names, fixed modes, and no gzip name or time.

    pack.py FOLDER ARCHIVE EPOCH     (ARCHIVE ends in .zip or .tar.gz)

Beside ARCHIVE it writes ARCHIVE.sha256, in the form `sha256sum -c` reads."""
import gzip
import hashlib
import io
import os
import sys
import tarfile
import time
import zipfile


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as stream:
        for block in iter(lambda: stream.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def members(folder):
    """Every file and folder below FOLDER, relative, sorted, folders first in their parent."""
    found = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in dirs + files:
            found.append(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    return sorted(found)


def executable(path):
    return os.access(path, os.X_OK) and not os.path.isdir(path)


def write_sums(folder):
    files = [m for m in members(folder) if os.path.isfile(os.path.join(folder, m)) and m != "SHA256SUMS"]
    with open(os.path.join(folder, "SHA256SUMS"), "w", newline="\n") as sums:
        for name in files:
            sums.write(f"{sha256(os.path.join(folder, name))}  {name}\n")


def pack_tar(folder, top, archive, epoch):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name in [""] + members(folder):
            path = os.path.join(folder, name)
            info = tar.gettarinfo(path, arcname=f"{top}/{name}".rstrip("/"))
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            if info.isdir():
                info.mode = 0o755
            else:
                info.mode = 0o755 if executable(path) else 0o644
            if info.isreg():
                with open(path, "rb") as stream:
                    tar.addfile(info, stream)
            else:
                tar.addfile(info)
    with open(archive, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0, compresslevel=9) as packed:
            packed.write(buffer.getvalue())


def pack_zip(folder, top, archive, epoch):
    # Zip times are local-free fields of two-second resolution from 1980 on.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as packed:
        for name in [""] + members(folder):
            path = os.path.join(folder, name)
            is_dir = os.path.isdir(path)
            info = zipfile.ZipInfo(f"{top}/{name}".rstrip("/") + ("/" if is_dir else ""), date_time=stamp)
            info.create_system = 3  # Unix, so the modes below are read
            mode = 0o40755 if is_dir else (0o100755 if executable(path) else 0o100644)
            info.external_attr = mode << 16 | (0x10 if is_dir else 0)
            if is_dir:
                packed.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(path, "rb") as stream:
                    packed.writestr(info, stream.read())


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: pack.py FOLDER ARCHIVE EPOCH")
    folder, archive, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    top = os.path.basename(os.path.normpath(folder))
    write_sums(folder)
    if archive.endswith(".zip"):
        pack_zip(folder, top, archive, epoch)
    elif archive.endswith(".tar.gz"):
        pack_tar(folder, top, archive, epoch)
    else:
        sys.exit(f"pack.py: {archive}: neither .zip nor .tar.gz")
    with open(archive + ".sha256", "w", newline="\n") as sums:
        sums.write(f"{sha256(archive)}  {os.path.basename(archive)}\n")


if __name__ == "__main__":
    main()
