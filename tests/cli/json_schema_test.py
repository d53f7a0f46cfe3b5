#!/usr/bin/env python3
"""Runs hostsim --json over the listing, --call, --trace, --matrix, --lint, --sweep and --fuzz, on the
plug-in and on broken ones, and validates every document against
hostsim.schema.json. It also walks each document beside the schema and fails
when a field the schema describes never appeared, so the schema cannot keep
fields the tool no longer writes and the cases below cannot miss one.

    json_schema_test.py SCHEMA HOSTSIM PLUGIN MALFORMED_PLUGIN CRASHES_ON_OLD_HOSTS BAD_DECLARATIONS [PLANTED_FAULTS FAULTY]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema

schema_path, hostsim, plugin, malformed, crashes_on_old_hosts, bad_declarations = sys.argv[1:7]
planted_faults = sys.argv[7] if len(sys.argv) > 7 else None
faulty = sys.argv[8] if len(sys.argv) > 8 else None

# description, arguments after the plug-in, exit statuses that are right
CASES = [
    ("listing", [plugin], {0}),
    ("listing of an old host with the debugging lines", [plugin, "--host-version", "2019.01", "--env", "ZVKDEBUG=1"], {0}),
    ("listing of a built application without the version entry",
     [plugin, "--host-version", "none", "--runtime", "--missing", "PluginNewInstance"], {0}),
    ("listing of a not-a-number host", [plugin, "--host-version", "nan"], {0}),
    ("a version search's child, counting the version calls", [plugin, "--host-version", "2019.01", "--count-version-calls"], {0}),
    ("calls returning nil, strings, integers, arrays and raising",
     [plugin, "--call", "NSCalendarZVK.dateFromComponents(nil)", "--call", "NSTimeZoneZVK.Name",
      "--call", "NSDateComponentsZVK.year", "--call", "NSDateComponentsZVK.year = 5",
      "--call", "NSTimeZoneZVK.knownTimeZoneNames", "--call", "NSDateComponentsZVK.isValidDateInCalendar(nil)"], {0}),
    ("a constructor on a set handle", [plugin, "--handle", "5", "--call", "NSTimeZoneZVK.Constructor"], {0}),
    ("matrix", [plugin, "--matrix"], {0}),
    ("lint", [plugin, "--lint", "--known-type", "NSLocaleZVK"], {0}),
    ("lint naming a class nobody registers", [plugin, "--lint"], {0}),  # a warning
    ("listing of malformed records", [malformed], {0, 1}),
    ("lint of malformed records", [malformed, "--lint"], {1}),
    # A version that crashed fails the run with the crash's status; the document is still written.
    ("matrix with versions that crashed", [crashes_on_old_hosts, "--matrix"], {3}),
    ("lint with versions that crashed", [crashes_on_old_hosts, "--lint"], {3}),
    ("trace of a load and a raise with one host call failed",
     [plugin, "--trace", "--host-version", "2011.04", "--call", "NSCalendarZVK.dateFromComponents(nil)",
      "--fail-call", "15:missing"], {0}),
    ("sweep of a load and a call", [plugin, "--sweep", "--ways", "all", "--call", "NSTimeZoneZVK.knownTimeZoneNames"], {0}),
    ("fuzz of the plug-in", [plugin, "--fuzz", "20"], {0}),
    ("fuzz of a member whose default is no literal", [bad_declarations, "--fuzz", "20", "--fuzz-member", "Declared.Shift"], {0}),
    ("calls on many threads", [plugin, "--threads", "4", "--repeat", "2", "--call", "NSTimeZoneZVK.Name", "--call",
                               "NSCalendarZVK.dateFromComponents(nil)"], {0}),
    ("fuzz on many threads", [plugin, "--fuzz", "2", "--threads", "4", "--repeat", "1", "--fuzz-member", "NSTimeZoneZVK.Name"], {0}),
    ("fuzz of a member the host cannot read", [malformed, "--fuzz", "20", "--fuzz-member", "MalformedRecord.Count"], {1}),
]
# A finding of the plain run (no position) and of a failed one, where the planted plug-in is built.
if planted_faults:
    CASES.append(("sweep with findings", [planted_faults, "--sweep", "--env", "PLANTED=crash", "--call", "Planted.Raise"], {1}))
    CASES.append(("sweep whose plain run crashes", [crashes_on_old_hosts, "--sweep", "--host-version", "2012.01"], {1}))
if faulty:
    CASES.append(("fuzz finding planted faults", [faulty, "--fuzz", "50", "--timeout", "2", "--fuzz-member", "Faulty.Leak",
                                                  "--fuzz-member", "Faulty.Crash", "--fuzz-member", "Faulty.Drift"], {1}))
    CASES.append(("calls that leak a handle and release one twice",
                  [faulty, "--call", "Faulty.Leak(255)", "--call", "Faulty.GiveBack(\"\")"], {1}))
    CASES.append(("calls on many threads with findings", [faulty, "--threads", "4", "--repeat", "1", "--timeout", "2",
                                                          "--call", "Faulty.Leak(255)", "--call", "Faulty.Hang(inf)"], {1}))

# --baseline, --shard and hostsim diff read documents: written here first.
scratch = tempfile.mkdtemp(prefix="hostsim-schema-")
def saved(name, arguments):
    path = os.path.join(scratch, name)
    with open(path, "wb") as file:
        file.write(subprocess.run([hostsim, *arguments, "--json"], capture_output=True, timeout=120).stdout)
    return path
old_listing = saved("old.json", [bad_declarations])
new_listing = saved("new.json", [plugin])
CASES.append(("diff of two builds", ["diff", old_listing, new_listing], {0, 9}))
CASES.append(("a part of the version search", [plugin, "--matrix", "--shard", "2/3"], {0}))
if planted_faults:
    crash = saved("crash.json", [planted_faults, "--sweep", "--env", "PLANTED=crash", "--call", "Planted.Raise"])
    CASES.append(("sweep part against a baseline", [planted_faults, "--sweep", "--env", "PLANTED=lose", "--call",
                                                    "Planted.Raise", "--baseline", crash, "--shard", "1/2"], {1}))
    CASES.append(("matrix against a baseline", [plugin, "--matrix", "--versions", "2019.01", "--baseline", crash], {0}))
    CASES.append(("lint against a baseline", [plugin, "--lint", "--versions", "2019.01", "--baseline", crash], {0}))
    CASES.append(("fuzz part against a baseline", [plugin, "--fuzz", "5", "--shard", "2/3", "--baseline", crash], {0}))

with open(schema_path, encoding="utf-8") as file:
    schema = json.load(file)
definitions = schema["$defs"]
validator_class = jsonschema.validators.validator_for(schema)
validator_class.check_schema(schema)
validator = validator_class(schema)


def schema_fields(node, where, found):
    """Every field the schema describes, as 'definition.field[].field'."""
    if not isinstance(node, dict) or "$ref" in node:
        return
    for name, child in node.get("properties", {}).items():
        found.add(f"{where}.{name}")
        schema_fields(child, f"{where}.{name}", found)
    if "items" in node:
        schema_fields(node["items"], f"{where}[]", found)
    for branch in node.get("oneOf", []):
        schema_fields(branch, where, found)


def seen_fields(instance, node, where, seen):
    """The fields of the schema that this (valid) document has."""
    if "$ref" in node:
        name = node["$ref"].rsplit("/", 1)[-1]
        seen_fields(instance, definitions[name], name, seen)
        return
    for branch in node.get("oneOf", []):
        if validator_class({**branch, "$defs": definitions}).is_valid(instance):
            seen_fields(instance, branch, where, seen)
            break
    if isinstance(instance, dict):
        for name, value in instance.items():
            if name in node.get("properties", {}):
                seen.add(f"{where}.{name}")
                seen_fields(value, node["properties"][name], f"{where}.{name}", seen)
    if isinstance(instance, list) and "items" in node:
        for item in instance:
            seen_fields(item, node["items"], f"{where}[]", seen)


described = set()
for name, definition in definitions.items():
    schema_fields(definition, name, described)

failures = []
seen = set()
for description, arguments, statuses in CASES:
    run = subprocess.run([hostsim, *arguments, "--json"], capture_output=True, timeout=120)
    if run.returncode not in statuses:
        failures.append(f"{description}: exit {run.returncode}, stderr {run.stderr.decode(errors='replace').strip()!r}")
        continue
    try:
        document = json.loads(run.stdout)
    except json.JSONDecodeError as error:
        failures.append(f"{description}: not JSON ({error})")
        continue
    errors = sorted(validator.iter_errors(document), key=lambda error: list(error.absolute_path))
    for error in errors[:5]:
        path = "/".join(str(part) for part in error.absolute_path)
        failures.append(f"{description}: at /{path}: {error.message[:300]}")
    if not errors:
        seen_fields(document, schema, "", seen)
    print(f"{'valid' if not errors else 'INVALID'}: {description} (hostsim {os.path.basename(arguments[0])} {' '.join(arguments[1:])} --json)")

unseen = sorted(described - seen)
print(f"{len(CASES)} documents; {len(described & seen)} of {len(described)} schema fields appeared")
for field in unseen:
    failures.append(f"the schema describes {field}, which no document had")
for failure in failures:
    print("FAIL:", failure)
shutil.rmtree(scratch, ignore_errors=True)
sys.exit(1 if failures else 0)
