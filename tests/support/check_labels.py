"""Checks what ctest lists of a build: every label of every test is one that
tests/CMakeLists.txt explains, and every test other than the fixtures' own
requires each of the build's fixtures (tests added through
dorvane_discover_tests and dorvane_add_command_test are).

    check_labels.py CTEST BUILD LABELS [FIXTURES]    (LABELS, FIXTURES: comma-separated)
"""
import json
import subprocess
import sys


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def as_list(value):
    if value is None:
        return []
    return value if isinstance(value, list) else [value]


def main(ctest, build, labels, fixtures=""):
    known = set(filter(None, labels.split(",")))
    required = [f for f in fixtures.split(",") if f]
    listing = json.loads(subprocess.run([ctest, "--test-dir", build, "-N", "--show-only=json-v1"],
                                        check=True, capture_output=True, text=True).stdout)
    tests = listing["tests"]
    if not tests:
        return f"ctest lists no tests in {build}"
    faults = []
    for test in tests:
        props = properties(test)
        test_labels = as_list(props.get("LABELS"))
        faults += [f"{test['name']}: label '{label}' is not explained in tests/CMakeLists.txt"
                   for label in test_labels if label not in known]
        if "fixture" not in test_labels:
            have = as_list(props.get("FIXTURES_REQUIRED"))
            faults += [f"{test['name']}: does not require the fixture {fixture}"
                       for fixture in required if fixture not in have]
    if faults:
        return ("tests registered without dorvane_discover_tests or dorvane_add_command_test:\n  "
                + "\n  ".join(faults))
    print(f"{len(tests)} tests: labels known, fixtures required")
    return None


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
