#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt for one archive from the linker's maps of
its binaries: every static library and start-up object that a link actually
took something from, by component, and the licence texts that ask to travel
with the binary.

    notices.py OUTPUT BUILD_FOLDER BINARY=MAP[,MAP...] ...

A map is GNU ld's or lld's (-Map: inputs as path.a(member)) or lld-link's
(-map: "lib:object" in its last column, the library without folder or
extension). Inputs under BUILD_FOLDER are the project's own and are not
listed; an input that no row below knows stops the run, so nothing is linked
in unnamed."""
import os
import re
import sys

LICENSES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "licenses")

# (pattern of the input's path, ending at its file name; component, licence,
# licence text to carry or None). The first row that matches decides.
COMPONENTS = [
    # The LLVM MinGW runtime's start-up objects come from the mingw-w64 CRT, not GCC.
    (r"windows-arm64-sysroot/lib/crt(begin|end)\.o", "mingw-w64 run-time and import libraries",
     "ZPL-2.1 and public domain", "mingw-w64-runtime.txt"),
    (r"lib(std|sup)c\+\+\.a", "libstdc++ (GCC's C++ library)",
     "GPL-3.0-or-later WITH GCC-exception-3.1", None),
    (r"libgcc(_eh)?\.a|crt(begin|end)S?\.o|crtfastmath\.o", "libgcc (GCC's run-time support)",
     "GPL-3.0-or-later WITH GCC-exception-3.1", None),
    (r"lib(win)?pthread\.a", "winpthreads (mingw-w64)", "MIT and BSD-3-Clause", "winpthreads.txt"),
    (r"lib(mingw32|mingwex|moldname|msvcrt|ucrt|ucrtbase|ucrtapp|kernel32|user32|advapi32|ntdll|shell32"
     r"|psapi|dbghelp|version|api-ms-win-[-a-z0-9]+)\.a|(dll)?crt2\.o",
     "mingw-w64 run-time and import libraries", "ZPL-2.1 and public domain", "mingw-w64-runtime.txt"),
    (r"libc\+\+(abi)?\.a|libunwind\.a|libclang_rt\.builtins[-a-z0-9_]*\.a",
     "LLVM libc++, libc++abi, libunwind and compiler-rt builtins", "Apache-2.0 WITH LLVM-exception", "llvm.txt"),
    (r"libffi\.a", "libffi", "MIT", "libffi.txt"),
    (r"lib(c|m|dl|pthread|rt)_nonshared\.a|(S|g)?crt1\.o|crt[in]\.o",
     "GNU C library start-up code and static helpers", "LGPL-2.1-or-later, with its linking exception", None),
]

INPUT = re.compile(r"([^\s():]+\.a)\(|([^\s():]+/[A-Za-z0-9_]*crt[A-Za-z0-9_]*\.o)\b")
LIBRARY_OBJECT = re.compile(r"\s(lib[A-Za-z0-9_+.\-]+):([^\s:()]+)$")


def own_libraries(build_folder):
    """File names of the static libraries the build made itself."""
    names = set()
    for _, _, files in os.walk(build_folder):
        names.update(name for name in files if name.endswith(".a"))
    return names


def inputs(map_path, build_folder, own):
    found = set()
    with open(map_path, errors="replace") as stream:
        for line in stream:
            library = LIBRARY_OBJECT.search(line.rstrip("\n"))
            if library and library.group(1) + ".a" not in own:
                found.add(library.group(1) + ".a")
            for archive, start_object in INPUT.findall(line):
                path = os.path.normpath(archive or start_object)
                # The linker runs in the build folder: relative inputs are the project's own.
                if not os.path.join(build_folder, path).startswith(build_folder + os.sep):
                    found.add(path)
    return found


def component_of(path):
    for pattern, component, licence, text in COMPONENTS:
        if re.search(r"(?:^|/)(?:" + pattern + r")$", path):
            return component, licence, text
    sys.exit(f"notices.py: {path} is linked in, and no component names it; add a row")


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: notices.py OUTPUT BUILD_FOLDER BINARY=MAP ...")
    output, build_folder = sys.argv[1], os.path.abspath(sys.argv[2])
    lines = ["Third-party software in this archive", "",
             "Dorvane itself is under the MIT licence (LICENSE). The binaries below also",
             "hold code of other projects, linked in statically, as the linker's map of",
             "each binary shows. Everything else they use is loaded from the system.", ""]
    texts = []
    own = own_libraries(build_folder)
    for pair in sys.argv[3:]:
        binary, map_paths = pair.split("=", 1)
        by_component = {}
        linked = set()
        for map_path in map_paths.split(","):
            linked |= inputs(map_path, build_folder, own)
        for path in linked:
            component, licence, text = component_of(path)
            by_component.setdefault((component, licence, text), set()).add(os.path.basename(path))
        lines.append(f"{binary}:")
        if not by_component:
            lines.append("  nothing of another project")
        for (component, licence, text), files in sorted(by_component.items()):
            lines.append(f"  {component} ({licence}): {', '.join(sorted(files))}")
            if text and text not in texts:
                texts.append(text)
        lines.append("")
    for text in texts:
        lines += ["=" * 78, f"Licence text: {text[:-4]}", "=" * 78, ""]
        with open(os.path.join(LICENSES, text)) as stream:
            lines += stream.read().rstrip("\n").split("\n")
        lines.append("")
    with open(output, "w", newline="\n") as stream:
        stream.write("\n".join(lines).rstrip("\n") + "\n")


if __name__ == "__main__":
    main()
