#!/usr/bin/env python3
"""The time of hostsim --sweep over a whole plug-in: the load plus one call of
every member (nil for object arguments; each assignable member also
assigned), at each host version given, on the processors the caller allows
(run it under `taskset -c 0,1` for two cores). Prints per version the paths,
runs, findings and seconds, then the total against the goal.

    taskset -c 0,1 bench/sweep_speed.py build/bench/bin/hostsim build/bench/libdorvane.so
"""
import json
import re
import subprocess
import sys
import time

GOAL_SECONDS = 30
VERSIONS = ["2025.01", "2011.04"]
WAYS = ["--ways", "all"]
SAMPLE = {"integer": "3", "double": "1.5", "boolean": "True", "string": '"Europe/Berlin"'}


def sample(type_name):
    return SAMPLE.get(type_name.strip().lower(), "nil")  # every object is nil


def member_name(name, overload):
    return name + ("#%d" % overload if overload else "")


def calls_of(listing):
    calls = []
    for registered in listing["classes"]:
        owner = registered["name"]
        for property in registered["properties"] + registered["sharedProperties"]:
            name = owner + "." + member_name(property["name"], property.get("overload"))
            calls.append(name)
            if property["setter"] != "none":
                calls.append(name + " = " + sample(property["type"]))
        for method in registered["methods"] + registered["sharedMethods"]:
            declaration = method["declaration"]
            head = re.match(r"\s*(\w+)\s*(?:\((.*)\))?\s*(?:as\s+(\S+))?\s*$", declaration)
            name = owner + "." + member_name(head.group(1), method.get("overload"))
            parameters = [p for p in (head.group(2) or "").split(",") if p.strip()]
            types = [re.sub(r"=.*$", "", p).split(" as ")[-1] for p in parameters]
            calls.append(name + ("(" + ", ".join(sample(t) for t in types) + ")" if types else ""))
            if method["assignable"] and head.group(3):
                calls.append(name + " = " + sample(head.group(3)))
    return calls


def main():
    hostsim, plugin = sys.argv[1], sys.argv[2]
    versions = sys.argv[3:] or VERSIONS
    total = 0.0
    clean = True
    for version in versions:
        listing = json.loads(subprocess.run([hostsim, "--json", "--host-version", version, plugin],
                                            check=True, capture_output=True, text=True).stdout)
        arguments = [hostsim, "--sweep", "--json", "--host-version", version, "--env", "ZVKDEBUG=1"]
        arguments += WAYS  # every way, the native exceptions too: the plug-in's own guard is swept
        for call in calls_of(listing):
            arguments += ["--call", call]
        started = time.monotonic()
        run = subprocess.run(arguments + [plugin], capture_output=True, text=True)
        seconds = time.monotonic() - started
        total += seconds
        if run.returncode not in (0, 1):
            sys.exit("hostsim --sweep at %s exited %d: %s" % (version, run.returncode, run.stderr.strip()))
        sweep = json.loads(run.stdout)["sweep"]
        findings = len(sweep["findings"])
        clean = clean and findings == 0
        print("sweep/%s: %d paths, %d runs, %d findings, %.1f s" % (version, len(sweep["paths"]), sweep["runs"],
                                                                   findings, seconds))
    print("sweep/total: %.1f s (goal: at most %d s on 2 cores)" % (total, GOAL_SECONDS))
    return 0 if clean else 1


if __name__ == "__main__":
    sys.exit(main())
