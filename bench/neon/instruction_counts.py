#!/usr/bin/env python3
"""Executed aarch64 instructions per value of our NEON kernels and simdutf's
arm64 kernel, counted under qemu-user without Arm hardware.

qemu's `-d in_asm,exec,nochain` logs each translated block's instructions
once and every execution of a block; the count is the sum over blocks of
their instructions times their executions. Each figure is the difference
between a run of the kernel RUNS+1 times and a run of it once, divided by
RUNS and the number of values, so start-up, input generation and the first
call's translation fall out.

  bench/neon/instruction_counts.py BUILD_DIR [SIMDUTF_DIR]

SIMDUTF_DIR defaults to ../shared/anchors/simdutf-9.1 beside the checkout
(or one folder further up, from a worktree). Without it, or without the
aarch64 cross compiler and qemu-user, the counts are left out, saying why.
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CXX = "aarch64-linux-gnu-g++"
QEMU = "qemu-aarch64-static"
RUNS = 20
WORK = [("scan", "ascii"), ("utf16", "ascii"), ("utf16", "cjk"), ("utf16", "astral25")]
SIZES = [256, 16 << 10]


def build(build_dir, simdutf_dir):
    """The driver, our kernels as the library builds them (-O2) and simdutf as its notes say (-O3)."""
    os.makedirs(build_dir, exist_ok=True)
    driver = os.path.join(build_dir, "count_driver")
    kernels = sorted(os.path.join(ROOT, "text", "kernels", name)
                     for name in os.listdir(os.path.join(ROOT, "text", "kernels")) if name.endswith(".cpp"))
    # Any kernel header may change any object: the newest kernel file dates them all.
    kernel_dir = os.path.join(ROOT, "text", "kernels")
    newest_kernel_file = max(os.path.getmtime(os.path.join(kernel_dir, name)) for name in os.listdir(kernel_dir))
    objects = []
    jobs = []
    for source, flags in [(s, ["-O2"]) for s in kernels] + [(os.path.join(simdutf_dir, "simdutf.cpp"), ["-O3", "-DNDEBUG", "-w"]),
                                                            (os.path.join(ROOT, "bench", "neon", "count_driver.cpp"), ["-O2"])]:
        obj = os.path.join(build_dir, os.path.basename(source) + ".o")
        objects.append(obj)
        if os.path.exists(obj) and os.path.getmtime(obj) >= max(os.path.getmtime(source), newest_kernel_file):
            continue
        jobs.append(subprocess.Popen([CXX, "-std=c++20", *flags, "-I", ROOT, "-I", simdutf_dir, "-c", source, "-o", obj]))
    if any(job.wait() != 0 for job in jobs):
        sys.exit("the driver did not build")
    subprocess.run([CXX, "-static", "-o", driver, *objects], check=True)
    return driver


BLOCK_START = re.compile(r"^IN:")
INSTRUCTION = re.compile(r"^0x([0-9a-f]+):\s+[0-9a-f]{8}\s")
EXECUTION = re.compile(r"^Trace \d+: 0x[0-9a-f]+ \[[0-9a-f]+/([0-9a-f]+)/")


def executed_instructions(driver, arguments):
    """The guest instructions the program executes, from qemu's block log."""
    with tempfile.NamedTemporaryFile(suffix=".log") as log:
        subprocess.run([QEMU, "-d", "in_asm,exec,nochain", "-D", log.name, driver, *arguments],
                       check=True, stdout=subprocess.DEVNULL)
        sizes = {}
        executions = collections.Counter()
        block = None
        with open(log.name, errors="replace") as lines:
            for line in lines:
                match = EXECUTION.match(line)
                if match:
                    executions[int(match.group(1), 16)] += 1
                    continue
                if BLOCK_START.match(line):
                    block = None
                    continue
                match = INSTRUCTION.match(line)
                if match:
                    address = int(match.group(1), 16)
                    if block is None:
                        block = address
                        sizes[block] = 0
                    sizes[block] += 1
        missing = [address for address in executions if address not in sizes]
        if missing:
            sys.exit(f"{len(missing)} executed blocks were never logged as translated (first at {missing[0]:#x})")
        return sum(sizes[address] * times for address, times in executions.items())


def per_value(driver, kernel, implementation, kind, count):
    once = executed_instructions(driver, [kernel, implementation, kind, str(count), "1"])
    many = executed_instructions(driver, [kernel, implementation, kind, str(count), str(RUNS + 1)])
    return (many - once) / RUNS / count


def default_simdutf_dir():
    for up in ("..", os.path.join("..", "..")):
        candidate = os.path.normpath(os.path.join(ROOT, up, "shared", "anchors", "simdutf-9.1"))
        if os.path.exists(os.path.join(candidate, "simdutf.cpp")):
            return candidate
    return os.path.normpath(os.path.join(ROOT, "..", "shared", "anchors", "simdutf-9.1"))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build_dir = sys.argv[1]
    simdutf_dir = sys.argv[2] if len(sys.argv) == 3 else default_simdutf_dir()
    if not os.path.exists(os.path.join(simdutf_dir, "simdutf.cpp")):
        print(f"NEON instruction counts left out: simdutf 9.1 not found at {simdutf_dir}")
        return 0
    for tool in (CXX, QEMU):
        if not shutil.which(tool):
            print(f"NEON instruction counts left out: {tool} not found (packages g++-aarch64-linux-gnu, qemu-user-static)")
            return 0
    driver = build(build_dir, simdutf_dir)
    print("\nNEON: executed instructions per value under qemu-aarch64 (goal: ours at most simdutf's arm64 kernel)")
    print(f"{'work':<28} {'ours':>8} {'simdutf':>8} {'ratio':>7}  goal")
    unmet = 0
    for kernel, kind in WORK:
        for count in SIZES:
            ours = per_value(driver, kernel, "ours", kind, count)
            theirs = per_value(driver, kernel, "simdutf", kind, count)
            met = ours <= theirs
            unmet += not met
            unit = "bytes" if kernel == "scan" else "values"
            name = f"{'scan' if kernel == 'scan' else 'UTF-16'} {kind} {count if count < 1024 else str(count >> 10) + ' Ki'} {unit}"
            print(f"{name:<28} {ours:8.3f} {theirs:8.3f} {ours / theirs:6.2f}x  {'met' if met else 'NOT MET'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
