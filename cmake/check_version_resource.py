#!/usr/bin/env python3
"""Reads the version resource back from a Windows DLL, as GetFileVersionInfo
and the file's properties would, and checks its product name and version.

    check_version_resource.py DLL PRODUCT VERSION

Exit status 0 when the fixed file and product versions are VERSION (x.y.z,
the fourth part 0) and the ProductName, ProductVersion and FileVersion
strings of every string table are PRODUCT and VERSION; otherwise 1, with one
line saying what differs.
"""
import struct
import sys

RT_VERSION = 16
RESOURCE_DIRECTORY = 2
VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD


class Image:
    """A PE32+ or PE32 file: its bytes and the sections that map RVAs to offsets."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not a PE file (no MZ header)")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file (no PE signature)")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        self.resources_rva, self.resources_size = struct.unpack_from("<II", data, directories + 8 * RESOURCE_DIRECTORY)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((rva, max(virtual_size, raw_size), raw_offset))

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"RVA 0x{rva:X} lies in no section")


def version_resources(image):
    """The data of every RT_VERSION resource, over all names and languages."""
    if image.resources_rva == 0:
        return []
    base = image.offset(image.resources_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", image.data, base + directory + 12)
        for i in range(named + numbered):
            ident, target = struct.unpack_from("<II", image.data, base + directory + 16 + 8 * i)
            yield ident, target

    found = []

    def leaves(directory):
        for _, target in entries(directory):
            if target & 0x80000000:
                leaves(target & 0x7FFFFFFF)
            else:
                rva, size = struct.unpack_from("<II", image.data, base + target)
                start = image.offset(rva)
                found.append(image.data[start:start + size])

    for ident, target in entries(0):
        if ident == RT_VERSION and target & 0x80000000:
            leaves(target & 0x7FFFFFFF)
    return found


def align4(position):
    return (position + 3) & ~3


def parse_block(data, position):
    """One VS_VERSIONINFO-style node: (key, value bytes, is text, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, position)
    end = position + length
    key_end = position + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[position + 6:key_end].decode("utf-16-le")
    value_start = align4(key_end + 2)
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[value_start:value_start + value_bytes]
    children = []
    child = align4(value_start + value_bytes)
    while child < end:
        node = parse_block(data, child)
        children.append(node)
        child = align4(node[4])
    return key, value, kind == 1, children, end


def text(value):
    return value.decode("utf-16-le").rstrip("\0")


def check(path, product, version):
    with open(path, "rb") as file:
        image = Image(file.read())
    resources = version_resources(image)
    if not resources:
        return f"{path}: no version resource"
    parts = [int(part) for part in version.split(".")] + [0]
    want = ((parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3])
    key, fixed, _, children, _ = parse_block(resources[0], 0)
    if key != "VS_VERSION_INFO" or len(fixed) < 52:
        return f"{path}: the version resource has no VS_FIXEDFILEINFO"
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed, 0)
    if signature != VS_FIXEDFILEINFO_SIGNATURE:
        return f"{path}: VS_FIXEDFILEINFO signature 0x{signature:08X}"
    if (file_ms, file_ls) != want or (product_ms, product_ls) != want:
        return (f"{path}: fixed versions file {file_ms >> 16}.{file_ms & 0xFFFF}.{file_ls >> 16}.{file_ls & 0xFFFF},"
                f" product {product_ms >> 16}.{product_ms & 0xFFFF}.{product_ls >> 16}.{product_ls & 0xFFFF};"
                f" expected {version}.0")
    tables = [table for block in children if block[0] == "StringFileInfo" for table in block[3]]
    if not tables:
        return f"{path}: the version resource has no string table"
    expected = {"ProductName": product, "ProductVersion": version, "FileVersion": version}
    for table in tables:
        strings = {entry[0]: text(entry[1]) for entry in table[3]}
        for name, value in expected.items():
            if strings.get(name) != value:
                return f"{path}: string table {table[0]} has {name} {strings.get(name)!r}, expected {value!r}"
    return None


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    path, product, version = sys.argv[1:]
    try:
        failure = check(path, product, version)
    except (OSError, ValueError, struct.error, UnicodeDecodeError) as error:
        failure = f"{path}: {error}"
    if failure:
        print(failure, file=sys.stderr)
        return 1
    print(f"{path}: version resource names {product} {version}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
