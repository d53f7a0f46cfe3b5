#!/usr/bin/env python3
"""The time of hostsim --sweep over a whole plug-in: the load plus one call of
every member (nil for object arguments; each assignable member also
assigned), at each host version given, on two processors, as the goal is
stated. Prints per version the paths, runs, findings and seconds, then the
total against the goal.

    bench/sweep_speed.py [--cpus LIST] build/bench/bin/hostsim build/bench/libdorvane.so [VERSION...]
    bench/sweep_speed.py --print-cpus

The two processors are --cpus (taskset's list: 4,5) or else the two least
busy of those the caller may run on (`taskset -c 6,7 ./run.sh bench` gives
6 and 7), over half a second of /proc/stat. --print-cpus only names them,
for bench/hostsim_time.sh.
"""
import json
import os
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


def busy_ticks():
    """Each processor's ticks spent working so far, by number, from /proc/stat."""
    ticks = {}
    with open("/proc/stat") as stat:
        for line in stat:
            fields = line.split()
            if re.fullmatch(r"cpu\d+", fields[0]):
                values = [int(value) for value in fields[1:]]
                ticks[int(fields[0][3:])] = sum(values) - values[3] - values[4]  # less idle and iowait
    return ticks


def two_processors():
    """The two least busy processors the caller may run on, as taskset lists them."""
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) > 2:
        before = busy_ticks()
        time.sleep(0.5)
        after = busy_ticks()
        allowed.sort(key=lambda cpu: after.get(cpu, 0) - before.get(cpu, 0))
    return ",".join(str(cpu) for cpu in sorted(allowed[:2]))


def processor_set(listed):
    """taskset's list ("0,2-3") as a set of processor numbers."""
    cpus = set()
    for part in listed.split(","):
        low, _, high = part.partition("-")
        cpus.update(range(int(low), int(high or low) + 1))
    return cpus


def main():
    arguments = sys.argv[1:]
    if arguments == ["--print-cpus"]:
        print(two_processors())
        return 0
    cpus = None
    if arguments[:1] == ["--cpus"] and len(arguments) > 1:
        cpus, arguments = arguments[1], arguments[2:]
    if len(arguments) < 2:
        sys.exit("usage: sweep_speed.py [--cpus LIST] HOSTSIM PLUGIN [VERSION...] | --print-cpus")
    hostsim, plugin = arguments[0], arguments[1]
    versions = arguments[2:] or VERSIONS
    cpus = cpus or two_processors()
    os.sched_setaffinity(0, processor_set(cpus))  # hostsim and its workers inherit it
    print("sweep: on processors %s" % cpus)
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
