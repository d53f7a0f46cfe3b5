"""Checks the test labels against their table (tests/labels.json), both ways:
every label of every test that ctest lists of a build is one the table
explains, every test other than the fixtures' own requires each of the
build's fixtures (tests added through dorvane_discover_tests and
dorvane_add_command_test are), and each test preset's label filter in
CMakePresets.json is the one the table gives it: it leaves out exactly the
labels whose leftOutBy names it, and selects exactly those whose selectedBy
names it.

    check_labels.py CTEST BUILD TABLE PRESETS [FIXTURES]    (FIXTURES: comma-separated)
"""
import json
import re
import subprocess
import sys


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def as_list(value):
    if value is None:
        return []
    return value if isinstance(value, list) else [value]


def test_faults(ctest, build, known, required):
    listing = json.loads(subprocess.run([ctest, "--test-dir", build, "-N", "--show-only=json-v1"],
                                        check=True, capture_output=True, text=True).stdout)
    tests = listing["tests"]
    if not tests:
        return [f"ctest lists no tests in {build}"], 0
    faults = []
    for test in tests:
        props = properties(test)
        test_labels = as_list(props.get("LABELS"))
        faults += [f"{test['name']}: label '{label}' is not explained in tests/labels.json"
                   for label in test_labels if label not in known]
        if "fixture" not in test_labels:
            have = as_list(props.get("FIXTURES_REQUIRED"))
            faults += [f"{test['name']}: does not require the fixture {fixture} (register tests through "
                       "dorvane_discover_tests or dorvane_add_command_test)"
                       for fixture in required if fixture not in have]
    return faults, len(tests)


def filter_labels(preset, way):
    """The labels a preset's filter names in one way ("exclude" or "include"), from its alternation."""
    text = preset.get("filter", {}).get(way, {}).get("label")
    if text is None:
        return set(), None
    if not re.fullmatch(r"[a-z0-9-]+(\|[a-z0-9-]+)*", text):
        return set(), f"test preset {preset['name']}: {way} filter '{text}' is not a plain list of labels (a|b)"
    return set(text.split("|")), None


def preset_faults(table, presets_file):
    with open(presets_file) as file:
        presets = {p["name"]: p for p in json.load(file).get("testPresets", []) if not p.get("hidden")}
    wanted = {name: {"exclude": set(), "include": set()} for name in presets}
    faults = []
    for row in table["labels"]:
        named = [(group["presets"], "exclude") for group in row["leftOutBy"]]
        named += [(row.get("selectedBy", []), "include")]
        for names, way in named:
            for name in names:
                if name not in wanted:
                    faults.append(f"tests/labels.json: {row['label']} names the test preset {name}, "
                                  "which CMakePresets.json does not have")
                else:
                    wanted[name][way].add(row["label"])
    for name, preset in presets.items():
        for way in ("exclude", "include"):
            have, fault = filter_labels(preset, way)
            if fault:
                faults.append(fault)
                continue
            for label in sorted(have - wanted[name][way]):
                faults.append(f"test preset {name}: its {way} filter names {label}, "
                              f"which tests/labels.json does not {'leave out' if way == 'exclude' else 'select'} there")
            for label in sorted(wanted[name][way] - have):
                faults.append(f"test preset {name}: tests/labels.json says it "
                              f"{'leaves out' if way == 'exclude' else 'selects'} {label}, "
                              f"but its {way} filter does not name it")
    return faults, len(presets)


def main(ctest, build, table_file, presets_file, fixtures=""):
    with open(table_file) as file:
        table = json.load(file)
    known = {row["label"] for row in table["labels"]}
    required = [f for f in fixtures.split(",") if f]
    faults, tests = test_faults(ctest, build, known, required)
    more, presets = preset_faults(table, presets_file)
    faults += more
    if faults:
        return "the labels disagree with tests/labels.json:\n  " + "\n  ".join(faults)
    print(f"{tests} tests: labels known, fixtures required; {presets} test presets: filters as the table gives them")
    return None


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
