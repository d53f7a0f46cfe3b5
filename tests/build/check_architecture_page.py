"""Holds docs/architecture.md's table of parts to the build's include roots:
each library that has one (cmake/Parts.cmake writes what it sees to
parts/<library>.sees) is named in one row of the table, whose "Sees" column
lists exactly those paths; a row that names a library the build has no root
for says in words what it sees (the text kernels see no root at all).

    check_architecture_page.py PAGE PARTS_FOLDER
"""
import pathlib
import re
import sys

HEADING = "## The parts and what they may include"


def table_rows(page):
    lines = page.split("\n")
    start = lines.index(HEADING)
    rows, header = [], None
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        if not line.startswith("|") or re.fullmatch(r"[|\s:-]+", line):
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if header is None:
            header = cells
        else:
            rows.append(dict(zip(header, cells)))
    return rows


def main(page_file, parts_folder):
    rows = table_rows(pathlib.Path(page_file).read_text())
    roots = {path.stem: set(filter(None, path.read_text().split("\n")))
             for path in pathlib.Path(parts_folder).glob("*.sees")}
    if not roots:
        return f"no include roots in {parts_folder}"
    faults, named = [], {}
    for row in rows:
        for library in re.findall(r"`([a-z_0-9]+)`", row.get("Libraries", "")):
            named.setdefault(library, []).append(row)
            drawn = set(re.findall(r"`([^`]+)`", row.get("Sees", "")))
            if library in roots and drawn != roots[library]:
                faults.append(f"{library}: the page says it sees {sorted(drawn)}, the build gives it "
                              f"{sorted(roots[library])}")
            elif library not in roots and drawn:
                faults.append(f"{library}: the page says it sees {sorted(drawn)}, but the build gives it no "
                              "include root")
    for library in sorted(roots):
        if len(named.get(library, [])) != 1:
            faults.append(f"{library}: the build gives it an include root, and the page's table names it "
                          f"{len(named.get(library, []))} times")
    if faults:
        return f"{page_file} and the build's include roots disagree:\n  " + "\n  ".join(faults)
    print(f"{len(roots)} include roots, each as the page draws it")
    return None


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
