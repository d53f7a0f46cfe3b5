#!/usr/bin/env python3
"""Deliberate faults against the debug suite.

Each mutant in mutants.txt is a piece of product code and what a developer
might have written instead. The mutant is found by its text, wherever the file
now lives under the product folders, and must occur exactly once. Each is
applied in turn to a private copy of the tree (build/mutants/src), the debug
preset is built there and its whole suite run; the mutant is caught when at
least one test fails. The run fails unless every mutant is caught, and names
the tests that caught each (all of them in build/mutants/report.txt).

  tests/mutants/run_mutants.py [--only NAME ...] [--list]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
MUTANTS_FILE = Path(__file__).resolve().parent / "mutants.txt"
WORK = ROOT / "build" / "mutants"
COPY = WORK / "src"
# Where product code lives; a kernel folder may move inside these.
PRODUCT_FOLDERS = ("plugin", "host", "text", "classes", "platform", "simd")
SHOWN_TESTS = 4


@dataclass
class Mutant:
    name: str
    kind: str
    find: str
    replace: str
    line: int  # in mutants.txt, for messages
    caughtBy: list = field(default_factory=list)


def parse_mutants(text):
    """Blocks of '## name:', '## kind:', then '<<<<' find '====' replace '>>>>'."""
    mutants = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.startswith("## name:"):
            if line.strip() and not line.startswith("#"):
                raise SystemExit(f"mutants.txt:{i + 1}: text outside a mutant: {line!r}")
            i += 1
            continue
        start = i + 1
        name = line[len("## name:"):].strip()
        kind = ""
        i += 1
        while i < len(lines) and lines[i].startswith("## "):
            if lines[i].startswith("## kind:"):
                kind = lines[i][len("## kind:"):].strip()
            i += 1
        if i >= len(lines) or lines[i] != "<<<<":
            raise SystemExit(f"mutants.txt:{i + 1}: mutant {name} has no '<<<<' block")
        i += 1
        find = []
        while i < len(lines) and lines[i] != "====":
            find.append(lines[i])
            i += 1
        i += 1
        replace = []
        while i < len(lines) and lines[i] != ">>>>":
            replace.append(lines[i])
            i += 1
        if i >= len(lines):
            raise SystemExit(f"mutants.txt: mutant {name} has no '>>>>' end")
        i += 1
        if not kind:
            raise SystemExit(f"mutants.txt:{start}: mutant {name} names no kind")
        mutants.append(Mutant(name, kind, "\n".join(find), "\n".join(replace), start))
    names = [m.name for m in mutants]
    doubles = {n for n in names if names.count(n) > 1}
    if doubles:
        raise SystemExit(f"mutants.txt: names used twice: {', '.join(sorted(doubles))}")
    return mutants


def tracked_files():
    out = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                         check=True, capture_output=True).stdout
    return [p for p in out.decode().split("\0") if p and not p.startswith("build/") and (ROOT / p).is_file()]


def sync_copy():
    """The copy holds the tree as it is now. Unchanged files keep their times, so builds stay incremental;
    a changed one gets the time of its copying, never its source's older time, so the build sees it."""
    wanted = set(tracked_files())
    for relative in wanted:
        source, target = ROOT / relative, COPY / relative
        if target.is_file() and target.read_bytes() == source.read_bytes():
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(source, target)
        shutil.copymode(source, target)
    for folder, subfolders, files in os.walk(COPY):
        if Path(folder) == COPY and "build" in subfolders:
            subfolders.remove("build")
        for name in files:
            path = Path(folder) / name
            if path.relative_to(COPY).as_posix() not in wanted:
                path.unlink()


def locate(mutant):
    """The one product file that holds the mutant's text, or an error message."""
    hits = []
    for folder in PRODUCT_FOLDERS:
        base = COPY / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in (".cpp", ".h", ".inc") or not path.is_file():
                continue
            count = path.read_text().count(mutant.find)
            hits.extend([path] * count)
    if len(hits) != 1:
        return None, f"its text occurs {len(hits)} times in the product code, not once"
    return hits[0], None


def run(command, log):
    with open(log, "w") as out:
        return subprocess.run(command, cwd=COPY, stdout=out, stderr=subprocess.STDOUT).returncode


def failed_tests():
    listing = COPY / "build" / "default" / "Testing" / "Temporary" / "LastTestsFailed.log"
    if not listing.is_file():
        return []
    names = []
    for line in listing.read_text().splitlines():
        number, _, name = line.partition(":")
        if name:
            names.append(name)
    return names


def build_and_test(jobs, tag):
    """'built' with the failing tests, or an error word."""
    if run(["cmake", "--build", "--preset", "default", "-j", str(jobs)], WORK / f"{tag}.build.log") != 0:
        return "not built", []
    listing = COPY / "build" / "default" / "Testing" / "Temporary" / "LastTestsFailed.log"
    listing.unlink(missing_ok=True)
    status = run(["ctest", "--preset", "default", "-j", str(jobs), "--timeout", "300"], WORK / f"{tag}.test.log")
    failed = failed_tests()
    if status != 0 and not failed:
        return "suite did not run", []
    return "built", failed


def shown(names):
    text = ", ".join(re.sub(r"\s+#.*$", "", n) for n in names[:SHOWN_TESTS])
    return text + (f" and {len(names) - SHOWN_TESTS} more" if len(names) > SHOWN_TESTS else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--only", action="append", default=[], help="run only this mutant (may repeat)")
    parser.add_argument("--list", action="store_true", help="list the mutants and stop")
    options = parser.parse_args()

    mutants = parse_mutants(MUTANTS_FILE.read_text())
    if options.list:
        for m in mutants:
            print(f"{m.name:48} {m.kind}")
        return 0
    if options.only:
        unknown = set(options.only) - {m.name for m in mutants}
        if unknown:
            print(f"no such mutant: {', '.join(sorted(unknown))}", file=sys.stderr)
            return 2
        mutants = [m for m in mutants if m.name in options.only]

    jobs = int(os.environ.get("DORVANE_JOBS") or os.cpu_count() or 2)
    WORK.mkdir(parents=True, exist_ok=True)
    sync_copy()

    # Every mutant is found before anything is built.
    places = {}
    for m in mutants:
        path, problem = locate(m)
        if problem:
            print(f"mutant {m.name} (mutants.txt:{m.line}): {problem}", file=sys.stderr)
            return 1
        places[m.name] = path

    started = time.monotonic()
    if run(["cmake", "--preset", "default"], WORK / "configure.log") != 0:
        print(f"the copy does not configure; see {WORK / 'configure.log'}", file=sys.stderr)
        return 1
    outcome, failed = build_and_test(jobs, "baseline")
    if outcome != "built" or failed:
        print(f"the unmutated suite does not pass ({outcome}, {len(failed)} failed); see {WORK}/baseline.*.log",
              file=sys.stderr)
        return 1
    print(f"== baseline: the debug suite passes ({time.monotonic() - started:.0f} s)")

    report = []
    broken = []
    for index, m in enumerate(mutants, 1):
        path = places[m.name]
        original = path.read_text()
        relative = path.relative_to(COPY).as_posix()
        began = time.monotonic()
        try:
            path.write_text(original.replace(m.find, m.replace, 1))
            outcome, failed = build_and_test(jobs, f"mutant-{m.name}")
        finally:
            path.write_text(original)
        seconds = time.monotonic() - began
        m.caughtBy = failed
        if outcome != "built":
            broken.append(m)
            verdict = outcome.upper()
        elif failed:
            verdict = "caught"
        else:
            verdict = "SURVIVED"
        line = f"[{index}/{len(mutants)}] {verdict:9} {m.name} ({m.kind}; {relative}; {seconds:.0f} s)"
        if failed:
            line += f"\n            by {len(failed)} test(s): {shown(failed)}"
        print(line, flush=True)
        report.append(f"{m.name}\t{m.kind}\t{relative}\t{verdict}\n" + "".join(f"\t{n}\n" for n in failed))

    caught = sum(1 for m in mutants if m.caughtBy and m not in broken)
    survivors = [m.name for m in mutants if not m.caughtBy and m not in broken]
    (WORK / "report.txt").write_text("".join(report) + f"score {caught}/{len(mutants)}\n")
    print(f"== mutants: {caught}/{len(mutants)} caught in {time.monotonic() - started:.0f} s; "
          f"the tests that caught each are in {WORK / 'report.txt'}")
    if survivors:
        print(f"survived: {', '.join(survivors)}", file=sys.stderr)
    if broken:
        print(f"did not build or run: {', '.join(m.name for m in broken)}; see {WORK}/mutant-*.log", file=sys.stderr)
    return 0 if caught == len(mutants) else 1


if __name__ == "__main__":
    sys.exit(main())
