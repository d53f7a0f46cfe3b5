#!/usr/bin/env bash
# Builds and runs the project's jobs on a Debian machine. Each job is a CMake
# workflow preset (cmake --workflow --list-presets); this script only installs
# the Debian packages they need, prepares what must exist before a cross
# target's configure step, and runs the workflows in turn.
#   ./run.sh main   build the plug-in and hostsim, and run hostsim on the plug-in
#   ./run.sh test   the CI workflows (ci_workflows below), then a summary table
#   ./run.sh test-all  those and the rest (more_workflows below)
#   ./run.sh quick  the debug build and its tests, without those labelled slow
#   ./run.sh release [--check] [FOLDER]  the release workflows (release_workflows
#                   below), their archives in build/archives (and FOLDER),
#                   checked; --check makes them again in a fresh clone and
#                   compares the bytes
#   ./run.sh fuzz [SECONDS]  run each fuzzer for SECONDS (default 60)
#   ./run.sh bench [BENCHMARK FLAGS]  the benchmark binary, optimised, with its
#                   summary of each figure beside its anchors, and the size of
#                   the stripped plug-in
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages each kind of job needs.
base_packages=(cmake ninja-build g++ pkg-config libffi-dev libcli11-dev nlohmann-json3-dev)
bench_packages=(libbenchmark-dev libicu-dev binutils python3)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libicu-dev valgrind python3-jsonschema chromium zsh
               clang-14 libclang-rt-14-dev clang-16 mingw-w64 g++-mingw-w64-x86-64-posix)
# ... and the cross targets' (the scripts in cmake/cross add what they need).
cross_packages=(g++-aarch64-linux-gnu qemu-user-static binfmt-support googletest binutils
                libffi-dev:arm64 libicu-dev:arm64 wine64 wine lld-19 llvm-16)

# The workflows of ./run.sh test, one a line: the preset and what it needs
# first (base, test or cross packages; cross also runs prepare_cross). The
# order gives the earliest answer: the debug build first, the emulators last.
# They are the ones that catch the most per minute: on two processors they
# took about 98 minutes at the last measure, above the 45 they should. TSan (about 6 minutes there) and the fuzzers' bounded
# runs (3) are in test-all: the concurrency paths run in every build and
# under ASan, and fuzzing finds its faults in long runs (./run.sh fuzz).
ci_workflows=(
  "default             test"
  "asan                test"
  "ubsan-function      test"
  "windows-arm64-gate  test"
  "linux-aarch64       cross"
  "windows-x64         cross"
  "windows-arm64       cross"
)
# ./run.sh test-all runs these as well.
more_workflows=(
  "tsan                test"
  "fuzz                test"
  "release-linux-x86_64  base"
)
# ./run.sh release: the archive of each target (configure, build, package),
# then cmake/release/archives.sh checks them. release-windows-x64 packs the
# windows-x64 build that ./run.sh test has built and tested; the others are
# builds of their own (docs/architecture.md says why).
release_workflows=(
  "release-linux-x86_64   base"
  "release-windows-x64    release"
  "release-windows-arm64  release"
  "release-linux-aarch64  release"
)

source cmake/ensure_packages.sh

jobs=${DORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs

# What CMake cannot do for the cross targets: binfmt_misc for aarch64, the
# ARM64 Windows runtime and libffi from Debian's sources, and the private arm64
# Wine root. Each is cached under build/ by the versions it comes from.
cross_prepared=""
prepare_cross() {
  [ -z "$cross_prepared" ] || return 0
  local started=$SECONDS
  cmake/cross/binfmt-aarch64.sh
  DORVANE_JOBS=$jobs cmake/cross/windows-arm64-runtime.sh
  DORVANE_JOBS=$jobs cmake/cross/windows-libffi.sh x64
  cmake/cross/wine-arm64-root.sh
  cross_prepared=$((SECONDS - started))
  echo "== cross preparation: $cross_prepared s"
}

# The release builds need the cross targets' toolchains and what is built
# before their configure step, but not the arm64 Wine root.
release_prepared=""
prepare_release() {
  [ -z "$release_prepared$cross_prepared" ] || return 0
  cmake/cross/binfmt-aarch64.sh
  DORVANE_JOBS=$jobs cmake/cross/windows-arm64-runtime.sh
  DORVANE_JOBS=$jobs cmake/cross/windows-libffi.sh x64
  release_prepared=yes
}

needs() {
  case "$1" in
    base) ensure_packages "${base_packages[@]}" ;;
    test) ensure_packages "${base_packages[@]}" "${test_packages[@]}" ;;
    cross) ensure_packages "${base_packages[@]}" "${test_packages[@]}" "${cross_packages[@]}"; prepare_cross ;;
    release) ensure_packages "${base_packages[@]}" "${test_packages[@]}" "${cross_packages[@]}"; prepare_release ;;
  esac
}

# The processor time of this shell's finished children, in whole seconds
# (user and system), into processor_seconds: each workflow's share tells what
# it needs of a machine with fewer processors than this one (half of it is a
# floor for two). `times` runs in this shell itself: a subshell has no
# children of its own yet.
processor_seconds=0
count_processor_seconds() {
  local file=build/logs/.times children
  times >"$file"
  children=$(sed -n 2p "$file")
  processor_seconds=$(awk '{ total = 0
         for (i = 1; i <= NF; i++) { split($i, part, "m"); total += part[1] * 60 + part[2] }
         printf "%d\n", total }' <<<"${children//s/}")
}

# Runs each "workflow needs" line, on past a failure, and prints one table:
# workflow, tests passed of those run, time, processor time. Fails if any
# workflow failed.
summary=()
run_workflows() {
  local line name need started processor status tests log failed=0
  mkdir -p build/logs
  for line in "$@"; do
    read -r name need <<<"$line"
    needs "$need"
    echo "== workflow: $name"
    log=build/logs/$name.log
    started=$SECONDS
    count_processor_seconds
    processor=$processor_seconds
    status=0
    cmake --workflow --preset "$name" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
    tests=$(sed -n -E 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+)$/\1 \2/p' "$log" | tail -n 1)
    if [ -n "$tests" ]; then
      read -r failed_tests total <<<"$tests"
      tests="$((total - failed_tests))/$total"
    else
      tests=-
    fi
    [ $status -eq 0 ] || failed=1
    count_processor_seconds
    processor=$((processor_seconds - processor))
    summary+=("$(printf '%-20s %-11s %4d s %7d s  %s' "$name" "$tests" $((SECONDS - started)) "$processor" \
                        "$([ $status -eq 0 ] && echo passed || echo "FAILED (log: $log)")")")
  done
  echo
  printf '%-20s %-11s %6s %9s  %s\n' workflow tests time processor result
  printf '%s\n' "${summary[@]}"
  [ -z "$cross_prepared" ] || echo "(cross preparation before them: $cross_prepared s)"
  return $failed
}

case "${1:-}" in
  main)
    shift
    needs base
    cmake --preset release >/dev/null
    cmake --build --preset release
    exec build/release/bin/hostsim "$@" build/release/libdorvane.so
    ;;
  quick) run_workflows "quick test" ;;
  test) run_workflows "${ci_workflows[@]}" ;;
  test-all) run_workflows "${ci_workflows[@]}" "${more_workflows[@]}" ;;
  release) run_workflows "${release_workflows[@]}" && exec cmake/release/archives.sh "${@:2}" ;;
  bench)
    shift
    ensure_packages "${base_packages[@]}" "${bench_packages[@]}"
    cmake --preset bench >/dev/null
    cmake --build --preset bench
    build/bench/bin/dorvane_bench "$@"
    # NEON without Arm hardware: instructions executed per value under qemu.
    python3 bench/neon/instruction_counts.py build/neon-count
    strip -o build/bench/libdorvane.stripped.so build/bench/libdorvane.so
    echo "stripped libdorvane.so: $(stat -c %s build/bench/libdorvane.stripped.so) bytes (goal: at most 65536)"
    # hostsim --sweep and --fuzz 1000 over the whole plug-in on two processors,
    # as their goals are stated: the two least busy of this process's own
    # (taskset -c 4,5 ./run.sh bench chooses them).
    python3 bench/sweep_speed.py build/bench/bin/hostsim build/bench/libdorvane.so
    sh bench/hostsim_time.sh fuzz build/bench 1000
    ;;
  fuzz) export FUZZ_SECONDS=${2:-60}; run_workflows "fuzz test" ;;
  mutants)
    # Deliberate faults against the debug suite, one at a time, in a copy of
    # the tree under build/mutants; fails unless every one is caught.
    ensure_packages "${base_packages[@]}" "${test_packages[@]}"
    DORVANE_JOBS=$jobs exec python3 tests/mutants/run_mutants.py "${@:2}"
    ;;
  *)
    echo "usage: ./run.sh main [hostsim options] | test | test-all | quick | release [--check] [FOLDER] | fuzz [SECONDS]" \
         "| bench [BENCHMARK FLAGS]" >&2
    exit 2
    ;;
esac
