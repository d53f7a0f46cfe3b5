#!/usr/bin/env bash
# Builds and runs the project's jobs on a Debian machine.
#   ./run.sh main   build the plug-in and hostsim, and run hostsim on the plug-in
#   ./run.sh test   build everything and pass the whole test suite
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages each job needs.
base_packages=(cmake ninja-build g++ pkg-config libffi-dev libcli11-dev nlohmann-json3-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libicu-dev valgrind
               clang-14 libclang-rt-14-dev clang-16 mingw-w64 g++-mingw-w64-x86-64-posix)

ensure_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing packages. Install them with:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
}

jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
  main)
    shift
    ensure_packages "${base_packages[@]}"
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$jobs"
    exec build/release/bin/hostsim "$@" build/release/libdorvane.so
    ;;
  test)
    ensure_packages "${base_packages[@]}" "${test_packages[@]}"
    cmake --preset default >/dev/null
    cmake --build --preset default -j "$jobs"
    ctest --preset default -j "$jobs"
    # The plug-in's sources must also compile for Windows on 64-bit Arm.
    cmake --preset windows-arm64-gate >/dev/null
    cmake --build --preset windows-arm64-gate -j "$jobs"
    echo "Windows ARM64 compile gate: passed"
    ;;
  *)
    echo "usage: ./run.sh main [hostsim options] | ./run.sh test" >&2
    exit 2
    ;;
esac
