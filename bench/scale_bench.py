#!/usr/bin/env python3
"""hostsim's time and peak memory on generated plug-ins of C classes of M
methods `(a as Integer, b as Integer) as Integer` (bench/generated_plugin.py),
at three sizes, on two processors, with the ratio of each mode's time from
one size to the next, against the goals.

    bench/scale_bench.py [--cpus LIST] [--limit SECONDS] [--sizes 10x10,100x10,1000x25] BUILD_FOLDER

BUILD_FOLDER holds bin/hostsim (the bench preset's: build/bench); the
plug-ins are built there under scale/. The processors are --cpus (taskset's
list) or else the two least busy of those the caller may run on, as
bench/sweep_speed.py chooses them. A mode that outlasts --limit (default
300 s) is ended and shown as "> LIMIT". Peak memory is the largest resident
set of any one process of the run (hostsim or a child of it), from wait4.
"""
import argparse
import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import generated_plugin  # noqa: E402
import sweep_speed  # noqa: E402

# The goals at 1000 x 25, in seconds, and the most any mode's time may grow
# from 100 x 10 to 1000 x 25.
GOALS = {"listing": 0.2, "matrix": 3, "fuzz 10": 60, "sweep load": 60}
GROWTH_GOAL = 30


def modes(plugin):
    return [
        ("listing", [plugin]),
        ("json", ["--json", plugin]),
        ("matrix", ["--matrix", plugin]),
        ("fuzz 10", ["--fuzz", "10", "--seed", "1", plugin]),
        ("sweep load", ["--sweep", "--json", plugin]),
        ("sweep call", ["--sweep", "--json", "--call", "C0.M0(1, 2)", plugin]),
    ]


def measure(hostsim, arguments, limit):
    """Seconds, peak KiB, exit status and output size of one run; seconds None past the limit."""
    started = time.monotonic()
    with open(os.devnull, "w") as nothing:
        child = subprocess.Popen([hostsim] + arguments, stdout=subprocess.PIPE, stderr=nothing,
                                 start_new_session=True)
    output = bytearray()
    os.set_blocking(child.stdout.fileno(), False)
    ended = None
    while ended is None:
        if time.monotonic() - started > limit:
            os.killpg(child.pid, signal.SIGKILL)
        try:
            chunk = child.stdout.read()
            if chunk:
                output += chunk
        except BlockingIOError:
            pass
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid == child.pid:
            ended = (status, usage)
        else:
            time.sleep(0.002)
    seconds = time.monotonic() - started
    rest = child.stdout.read()
    if rest:
        output += rest
    child.stdout.close()
    status, usage = ended
    code = os.waitstatus_to_exitcode(status)
    return (None if seconds > limit else seconds), usage.ru_maxrss, code, len(output), bytes(output)


def runs_of(output):
    text = output.decode(errors="replace")
    marker = '"runs":'
    at = text.rfind(marker)  # the sweep's total follows its paths
    if at < 0:
        return ""
    digits = ""
    for char in text[at + len(marker):].lstrip():
        if not char.isdigit():
            break
        digits += char
    return digits


def shown(seconds, limit):
    return "> %d s" % limit if seconds is None else "%.2f s" % seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpus")
    parser.add_argument("--limit", type=float, default=300)
    parser.add_argument("--sizes", default="10x10,100x10,1000x25")
    parser.add_argument("--modes", help="only these modes, comma-separated (listing,json,matrix,fuzz 10,...)")
    parser.add_argument("build")
    options = parser.parse_args()
    hostsim = os.path.join(options.build, "bin", "hostsim")
    if not os.path.exists(hostsim):
        sys.exit("scale_bench.py: no %s; build the bench preset first" % hostsim)
    cpus = options.cpus or sweep_speed.two_processors()
    os.sched_setaffinity(0, sweep_speed.processor_set(cpus))  # hostsim and its children inherit it
    folder = os.path.join(options.build, "scale")
    os.makedirs(folder, exist_ok=True)
    sizes = [tuple(int(n) for n in size.split("x")) for size in options.sizes.split(",")]
    wanted = options.modes.split(",") if options.modes else None
    print("scale: hostsim %s on processors %s, limit %d s a mode" % (hostsim, cpus, options.limit))
    times = {}
    for classes, methods in sizes:
        plugin = generated_plugin.build_plugin(options.build, classes, methods,
                                               os.path.join(folder, "generated_%dx%d.so" % (classes, methods)))
        size = "%dx%d" % (classes, methods)
        print("%s (%d members, %d KB file):" % (size, classes * methods, os.path.getsize(plugin) // 1000))
        for name, arguments in modes(plugin):
            if wanted and name not in wanted:
                continue
            seconds, peak, code, written, output = measure(hostsim, arguments, options.limit)
            times[(size, name)] = seconds
            runs = runs_of(output) if name.startswith("sweep") and seconds is not None else ""
            print("  %-11s %10s  peak %7.1f MB  output %8.1f KB  exit %d%s" %
                  (name, shown(seconds, options.limit), peak / 1024, written / 1000, code,
                   ("  runs " + runs) if runs else ""), flush=True)
    print("ratios (time at one size over the one before):")
    labels = ["%dx%d" % size for size in sizes]
    for name, _ in modes(""):
        if wanted and name not in wanted:
            continue
        cells = []
        for before, after in zip(labels, labels[1:]):
            a, b = times.get((before, name)), times.get((after, name))
            cells.append("%s->%s %s" % (before, after, "%.1fx" % (b / a) if a and b else "?"))
        print("  %-11s %s" % (name, "  ".join(cells)))
    if "100x10" in labels and "1000x25" in labels:
        print("goals at 1000x25:")
        for name, goal in GOALS.items():
            seconds = times.get(("1000x25", name))
            if (("1000x25", name)) not in times:
                continue
            met = seconds is not None and seconds <= goal
            print("  %-11s %10s (at most %g s) %s" % (name, shown(seconds, options.limit), goal,
                                                     "met" if met else "NOT MET"))
        for name, _ in modes(""):
            a, b = times.get(("100x10", name)), times.get(("1000x25", name))
            if (("100x10", name)) not in times:
                continue
            growth = b / a if a and b else None
            print("  %-11s grows %s from 100x10 (at most %dx) %s" %
                  (name, "?" if growth is None else "%.1fx" % growth, GROWTH_GOAL,
                   "met" if growth is not None and growth <= GROWTH_GOAL else "NOT MET"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
