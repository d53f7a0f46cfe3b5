#!/bin/sh
# Times `hostsim --matrix` beside another hostsim build (by default the one
# before the worker process, commit f73b6cb) on the same plug-in: the two
# runs alternate, so that a shared machine's load falls on both alike, and
# the medians and their ratio are printed. Exits 1 above the goal of 1.3.
#
#   bench/matrix_time.sh NEW_HOSTSIM OLD_HOSTSIM PLUGIN [RUNS]
#
# A build of f73b6cb beside the tree, outside every worktree:
#   git worktree add --detach /tmp/f73b6cb f73b6cb
#   (cd /tmp/f73b6cb && cmake --preset release && cmake --build --preset release --target hostsim dorvane)
#   cmake --preset release && cmake --build --preset release --target hostsim dorvane
#   bench/matrix_time.sh build/release/bin/hostsim /tmp/f73b6cb/build/release/bin/hostsim build/release/libdorvane.so
set -eu
exec python3 - "$@" <<'PY'
import statistics, subprocess, sys, time

new, old, plugin = sys.argv[1:4]
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 40

def once(tool):
    start = time.perf_counter()
    done = subprocess.run([tool, "--matrix", plugin], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{tool} --matrix exited with {done.returncode}: {done.stderr.decode(errors='replace').strip()}")
    return elapsed

for tool in (new, old, new, old):  # warm-up
    once(tool)
times = {new: [], old: []}
for turn in range(runs):
    for tool in ((new, old) if turn % 2 == 0 else (old, new)):
        times[tool].append(once(tool))
median_new = statistics.median(times[new])
median_old = statistics.median(times[old])
ratio = median_new / median_old
print(f"--matrix, {runs} runs each, alternating: median {median_new * 1000:.1f} ms (new) "
      f"vs {median_old * 1000:.1f} ms (f73b6cb); ratio {ratio:.2f}x (goal: at most 1.30x)")
print(f"  quartiles new {statistics.quantiles(times[new])[0] * 1000:.1f}-{statistics.quantiles(times[new])[2] * 1000:.1f} ms, "
      f"f73b6cb {statistics.quantiles(times[old])[0] * 1000:.1f}-{statistics.quantiles(times[old])[2] * 1000:.1f} ms")
sys.exit(0 if ratio <= 1.3 else 1)
PY
