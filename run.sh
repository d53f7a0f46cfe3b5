#!/usr/bin/env bash
# Builds and runs the project's jobs on a Debian machine.
#   ./run.sh main   build the plug-in and hostsim, and run hostsim on the plug-in
#   ./run.sh test   build everything and pass the whole test suite: the tests,
#                   the same tests under AddressSanitizer+UBSan and under
#                   ThreadSanitizer, bounded fuzzing, valgrind memcheck of a
#                   hostsim run, the Windows ARM64 compile gate, the
#                   workflow presets of the cross targets (Linux aarch64
#                   under qemu, Windows x86-64 under Wine, and Windows ARM64,
#                   runtime from Debian's sources, under arm64 Wine in a
#                   private root), and the consumer example built against a
#                   fresh install
#   ./run.sh quick  the debug build and its tests only (the debug build also
#                   runs the benchmark binary once, briefly, so it cannot rot)
#   ./run.sh release [--check] [FOLDER]  the release archive of every target,
#                   in one folder (default build/archives), checked; --check
#                   builds them again from a fresh clone and compares the bytes
#   ./run.sh fuzz [SECONDS]  run each fuzzer for SECONDS (default 60)
#   ./run.sh bench [BENCHMARK FLAGS]  the benchmark binary, optimised, with its
#                   summary of each figure beside its anchors, and the size of
#                   the stripped plug-in
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages each job needs.
base_packages=(cmake ninja-build g++ pkg-config libffi-dev libcli11-dev nlohmann-json3-dev)
bench_packages=(libbenchmark-dev libicu-dev binutils)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libicu-dev valgrind python3-jsonschema
               clang-14 libclang-rt-14-dev clang-16 mingw-w64 g++-mingw-w64-x86-64-posix)
# ... and the cross targets' (the scripts in cmake/cross add what they need).
cross_packages=(g++-aarch64-linux-gnu qemu-user-static binfmt-support googletest binutils
                libffi-dev:arm64 libicu-dev:arm64 wine64 wine lld-19 llvm-16)

source cmake/ensure_packages.sh

jobs=${DORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Builds a preset and passes its tests. Sanitizer reports go to files (the
# tests point standard error at hostsim's log capture), so any report file
# left behind fails the run even when the test's exit status did not.
run_tests() {
  local preset=$1
  echo "== tests: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  rm -f build/"$preset"/sanitizer-report*
  local status=0
  ctest --preset "$preset" -j "$jobs" || status=$?
  if compgen -G "build/$preset/sanitizer-report*" >/dev/null; then
    cat build/"$preset"/sanitizer-report*
    echo "sanitizer reports in the $preset run" >&2
    status=1
  fi
  return $status
}

# valgrind memcheck over a hostsim run that loads the plug-in and calls members.
run_memcheck() {
  echo "== valgrind memcheck of hostsim"
  valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --show-leak-kinds=definite,indirect --quiet \
    build/default/bin/hostsim build/default/libdorvane.so \
    --call 'NSCalendarZVK.dateFromComponents(nil)' --call 'NSTimeZoneZVK.knownTimeZoneNames' \
    --call 'NSDateComponentsZVK.isValidDateInCalendar(nil)' >/dev/null
  echo "memcheck: clean"
}

# The plug-in and hostsim built with clang's UBSan including -fsanitize=function:
# every host-entry call from the plug-in into hostsim, at every host version
# (the lint) and from members, must go through the entry's exact type.
run_function_check() {
  echo "== UBSan -fsanitize=function over hostsim runs"
  rm -rf build/ubsan-function
  cmake --preset ubsan-function >/dev/null
  cmake --build --preset ubsan-function -j "$jobs"
  local hostsim=build/ubsan-function/bin/hostsim plugin=build/ubsan-function/libdorvane.so
  "$hostsim" --lint --env ZVKDEBUG=1 "$plugin" >/dev/null
  for version in 2011.04 2012.0 current; do
    "$hostsim" --host-version "$version" --env ZVKDEBUG=1 --handle 3 --call 'NSCalendarZVK.Constructor' \
      --call 'NSCalendarZVK.dateFromComponents(nil)' --call 'NSTimeZoneZVK.knownTimeZoneNames' "$plugin" >/dev/null
  done
  echo "fsanitize=function: clean"
}

# Each fuzzer for a bounded time, starting from its seed corpus in the repo.
run_fuzzers() {
  local seconds=$1
  echo "== fuzzers, ${seconds}s each"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  for fuzzer in build/fuzz/bin/fuzz_*; do
    local name=${fuzzer##*/fuzz_}
    local work=build/fuzz/corpus-$name
    mkdir -p "$work"
    cp -n fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true
    local log=build/fuzz/$name.log
    if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
         -artifact_prefix=build/fuzz/ "$work" >"$log" 2>&1; then
      tail -n 60 "$log"
      echo "fuzzer $name failed" >&2
      return 1
    fi
    echo "fuzzer $name: $(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs," \
         "corpus $(ls "$work" | wc -l) inputs"
  done
}

# What `cmake --install` puts in a fresh prefix is enough for another project:
# the consumer example finds hostsim there as a CMake package, loads the
# installed plug-in, calls a member and checks the leak report.
run_install_check() {
  echo "== install and the consumer example"
  local prefix=build/install-check/prefix consumer=build/install-check/consumer
  rm -rf build/install-check
  cmake --install build/default --prefix "$prefix" >/dev/null
  cmake -S examples/hostsim-consumer -B "$consumer" -G Ninja -DCMAKE_PREFIX_PATH="$PWD/$prefix" \
        -DPLUGIN="$PWD/$prefix/lib/libdorvane.so" >/dev/null
  cmake --build "$consumer" -j "$jobs"
  ctest --test-dir "$consumer" --output-on-failure
}

# The plug-in's sources must also compile with Debian's clang for Windows on
# 64-bit Arm (headers only, no runtime).
run_windows_gate() {
  echo "== Windows ARM64 compile gate"
  cmake --preset windows-arm64-gate >/dev/null
  cmake --build --preset windows-arm64-gate -j "$jobs"
  echo "Windows ARM64 compile gate: passed"
}

# A cross target's workflow preset: configure, build, and the tests through
# its emulator. A Wine target's server and services start before ctest, with
# their streams closed, and stop afterwards.
run_workflow() {
  local preset=$1 started=$SECONDS status=0 wine=""
  case "$preset" in
    windows-x64) wine=cmake/wine/wine-x64.sh ;;
    windows-arm64) wine=cmake/wine/wine-arm64.sh ;;
  esac
  echo "== workflow: $preset"
  [ -z "$wine" ] || "$wine" --start
  CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs cmake --workflow --preset "$preset" || status=$?
  [ -z "$wine" ] || "$wine" --stop
  echo "== workflow $preset: $((SECONDS - started)) s"
  return $status
}

# What CMake cannot do for the cross targets: binfmt_misc for aarch64, the
# ARM64 Windows runtime and libffi from Debian's sources, and the private arm64
# Wine root. Each is cached under build/ by the versions it comes from.
prepare_cross() {
  local started=$SECONDS
  cmake/cross/binfmt-aarch64.sh
  DORVANE_JOBS=$jobs cmake/cross/windows-arm64-runtime.sh
  DORVANE_JOBS=$jobs cmake/cross/windows-libffi.sh x64
  cmake/cross/wine-arm64-root.sh
  echo "== cross preparation: $((SECONDS - started)) s"
}

# The DLLs, like the .so (a test of the suite), carry nothing of the test seam.
run_seam_check() {
  echo "== test seam in the DLLs"
  local binaries
  binaries=$(IFS=';'; echo "$*")
  cmake -DBINARIES="$binaries" -P tests/build/check_no_test_seam.cmake
}

case "${1:-}" in
  main)
    shift
    ensure_packages "${base_packages[@]}"
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$jobs"
    exec build/release/bin/hostsim "$@" build/release/libdorvane.so
    ;;
  quick)
    ensure_packages "${base_packages[@]}" "${test_packages[@]}"
    run_tests default
    ;;
  test)
    ensure_packages "${base_packages[@]}" "${test_packages[@]}"
    run_tests default
    run_install_check
    run_tests asan
    run_tests tsan
    run_memcheck
    run_function_check
    run_fuzzers "${FUZZ_SECONDS:-45}"
    run_windows_gate
    ensure_packages "${cross_packages[@]}"
    prepare_cross
    run_workflow linux-aarch64
    run_workflow windows-x64
    run_workflow windows-arm64
    run_seam_check build/windows-x64/bin/dorvane.dll build/windows-arm64/bin/dorvane.dll
    echo "All checks passed."
    ;;
  release)
    exec cmake/release/archives.sh "${@:2}"
    ;;
  bench)
    shift
    ensure_packages "${base_packages[@]}" "${bench_packages[@]}"
    cmake --preset bench >/dev/null
    cmake --build --preset bench -j "$jobs"
    build/bench/bin/dorvane_bench "$@"
    strip -o build/bench/libdorvane.stripped.so build/bench/libdorvane.so
    echo "stripped libdorvane.so: $(stat -c %s build/bench/libdorvane.stripped.so) bytes (goal: at most 65536)"
    ;;
  fuzz)
    ensure_packages "${base_packages[@]}" "${test_packages[@]}"
    run_fuzzers "${2:-60}"
    ;;
  *)
    echo "usage: ./run.sh main [hostsim options] | test | quick | release [FOLDER] | fuzz [SECONDS] | bench [BENCHMARK FLAGS]" >&2
    exit 2
    ;;
esac
