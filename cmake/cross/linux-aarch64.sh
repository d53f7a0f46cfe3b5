#!/usr/bin/env bash
# Builds the plug-in, hostsim and the tests for Linux aarch64 and runs the tests under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/linux-aarch64
jobs=$(nproc 2>/dev/null || echo 2)

# Build machine tools, and the arm64 libraries hostsim and the text tests link.
packages=(cmake ninja-build pkg-config binutils g++-aarch64-linux-gnu qemu-user-static binfmt-support googletest
          nlohmann-json3-dev libcli11-dev libffi-dev:arm64 libicu-dev:arm64)

phase_start=$SECONDS
phase() {
  echo "== $1: $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

source cmake/ensure_packages.sh
ensure_packages "${packages[@]}"
phase install

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/linux-aarch64.cmake" \
      -DCMAKE_BUILD_TYPE=Debug -DDORVANE_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
phase build

cmake/cross/binfmt-aarch64.sh
ctest --test-dir "$build" -j "$jobs" --output-on-failure
phase tests
echo "Linux aarch64 under qemu-user: passed"
