#!/usr/bin/env python3
"""Runs hostsim --junit beside --json over the lint, the matrix, the sweep and
the fuzz, and checks that each XML file is well-formed JUnit whose test cases
are the document's checks, rows, paths, members and findings, and whose
failures are exactly its errors and findings.

    junit_xml_test.py HOSTSIM PLUGIN MALFORMED_PLUGIN [FAULTY]
"""
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

hostsim, plugin, malformed = sys.argv[1:4]
faulty = sys.argv[4] if len(sys.argv) > 4 else None


def expected_cases(document):
    """(test cases, failures) as the document counts them."""
    if "lint" in document:
        lint = document["lint"]
        errors = sum(1 for finding in lint["findings"] if finding["line"].startswith("Error: "))
        cases = max(1, len(lint["findings"]) + len(lint["failures"]))
        return cases, errors + len(lint["failures"])
    if "matrix" in document:
        rows = document["matrix"]
        return len(rows), sum(1 for row in rows if "failure" in row)
    if "sweep" in document:
        sweep = document["sweep"]
        clean = sum(1 for path in sweep["paths"] if path["runsWithFindings"] == 0)
        return clean + len(sweep["findings"]), len(sweep["findings"])
    fuzz = document["fuzz"]
    failed = [member for member in fuzz["members"] if "failure" in member]
    clean = [member for member in fuzz["members"] if "failure" not in member and not member["findings"]]
    return len(failed) + len(clean) + len(fuzz["findings"]), len(failed) + len(fuzz["findings"])


CASES = [
    ("lint of the plug-in", [plugin, "--lint", "--known-type", "NSLocaleZVK"], 0),
    ("lint of malformed records", [malformed, "--lint"], 1),
    ("matrix", [plugin, "--matrix"], 0),
    ("sweep of one call", [plugin, "--sweep", "--ways", "all", "--call", "NSTimeZoneZVK.Name"], 0),
    ("fuzz of the plug-in", [plugin, "--fuzz", "10"], 0),
]
if faulty:
    CASES.append(("fuzz of planted faults", [faulty, "--fuzz", "40", "--timeout", "2"], 1))

failures = []
with tempfile.TemporaryDirectory() as folder:
    for description, arguments, status in CASES:
        report = os.path.join(folder, "report.xml")
        run = subprocess.run([hostsim, *arguments, "--json", "--junit", report], capture_output=True, timeout=300)
        if run.returncode != status:
            failures.append(f"{description}: exit {run.returncode}, not {status}: {run.stderr.decode(errors='replace')}")
            continue
        document = json.loads(run.stdout)
        try:
            root = ElementTree.parse(report).getroot()
        except ElementTree.ParseError as error:
            failures.append(f"{description}: not XML: {error}")
            continue
        suites = root.findall("testsuite")
        cases = [case for suite in suites for case in suite.findall("testcase")]
        failed = [case for case in cases if case.find("failure") is not None]
        want_cases, want_failures = expected_cases(document)
        if root.tag != "testsuites" or len(suites) != 1:
            failures.append(f"{description}: not one testsuite in testsuites")
        elif (len(cases), len(failed)) != (want_cases, want_failures):
            failures.append(f"{description}: {len(cases)} cases, {len(failed)} failed; the document has "
                            f"{want_cases} and {want_failures}")
        elif (suites[0].get("tests"), suites[0].get("failures")) != (str(len(cases)), str(len(failed))):
            failures.append(f"{description}: the suite's counts are not its cases'")
        print(f"{description}: {len(cases)} cases, {len(failed)} failures")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
