#!/usr/bin/env bash
# Builds the release archive of every target into one folder and checks each:
# its SHA-256 file, the checksums inside it, and for Windows the DLL's exports,
# imports and version resource, the last also as GetFileVersionInfoW reads it
# from the archived DLL under Wine.
#   cmake/release/archives.sh [FOLDER]    (default build/archives; run from the repository root)
set -euo pipefail

if [ ! -f CMakePresets.json ] || [ ! -f cmake/release/finish_archive.cmake ]; then
  echo "run this from the repository root" >&2
  exit 2
fi
out=$(realpath -m "${1:-build/archives}")
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4

source cmake/ensure_packages.sh
ensure_packages cmake ninja-build g++ pkg-config libffi-dev libcli11-dev nlohmann-json3-dev python3 \
  mingw-w64 g++-mingw-w64-x86-64-posix g++-aarch64-linux-gnu googletest wine64 wine

version=$(sed -n -E 's/^project\(dorvane VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
rm -rf "$out"
mkdir -p "$out"

# cpack in a configured and built tree, into the archive folder.
pack() {
  local build=$1
  (cd "$build" && cpack -B "$out/.cpack" >/dev/null)
  mv "$out"/.cpack/dorvane-*.* "$out"/
  rm -rf "$out/.cpack"
}

echo "== linux-x86_64: the plug-in and hostsim"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
pack build/release

echo "== windows-x64"
cmake --preset windows-x64-mingw >/dev/null
cmake --build --preset windows-x64-mingw -j "$jobs"
cmake -DDLL=build/windows-x64-mingw/bin/dorvane.dll -DMACHINE=AMD64 -DOBJDUMP=x86_64-w64-mingw32-objdump \
      -P cmake/check_windows_dll.cmake
pack build/windows-x64-mingw

# The plug-in only, linked with the ARM64 runtime built from Debian's sources.
echo "== windows-arm64"
cmake/cross/windows-arm64-runtime.sh
cmake -S . -B build/windows-arm64-release -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/windows-arm64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DDORVANE_PLUGIN_ONLY=ON -DDORVANE_WERROR=ON >/dev/null
cmake --build build/windows-arm64-release -j "$jobs" --target dorvane
cmake -DDLL=build/windows-arm64-release/bin/dorvane.dll -DMACHINE=ARM64 -DREADOBJ=llvm-readobj-16 \
      -P cmake/check_windows_dll.cmake
pack build/windows-arm64-release

# The archive holds only the plug-in, so this build leaves out hostsim and the
# tests (and with them the arm64 libraries they need).
echo "== linux-aarch64"
cmake -S . -B build/linux-aarch64-release -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/linux-aarch64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DDORVANE_PLUGIN_ONLY=ON -DDORVANE_WERROR=ON >/dev/null
cmake --build build/linux-aarch64-release -j "$jobs" --target dorvane
pack build/linux-aarch64-release

echo "== checking the archives"
check=$out/.check
for archive in "$out"/dorvane-*.zip "$out"/dorvane-*.tar.gz; do
  (cd "$out" && sha256sum --quiet -c "${archive##*/}.sha256")
  rm -rf "$check" && mkdir -p "$check"
  case "$archive" in
    *.zip) unzip -q "$archive" -d "$check" ;;
    *) tar -xzf "$archive" -C "$check" ;;
  esac
  (cd "$check"/dorvane-* && sha256sum --quiet -c SHA256SUMS)
  if [ -f "$check"/dorvane-*/dorvane.dll ]; then  # stripped, the resource must still be there
    python3 cmake/check_version_resource.py "$check"/dorvane-*/dorvane.dll Dorvane "$version" >/dev/null
    mkdir -p "$out/.windows" && cp "$check"/dorvane-*/dorvane.dll "$out/.windows/$(basename "$archive" .zip).dll"
  fi
  echo "${archive##*/}: $(stat -c %s "$archive") bytes"
  (cd "$check" && find . -type f -printf '  %P  %s bytes\n' | sort)
  # The archive that carries hostsim is a prefix the consumer example can use.
  if [ -f "$check"/dorvane-*/lib/cmake/hostsim/hostsimConfig.cmake ]; then
    prefix=$(echo "$check"/dorvane-*)
    cmake -S examples/hostsim-consumer -B "$out/.consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
          -DPLUGIN="$prefix/lib/libdorvane.so" >/dev/null
    cmake --build "$out/.consumer" >/dev/null
    ctest --test-dir "$out/.consumer" --output-on-failure | grep 'tests passed' | sed 's/^/  consumer example: /'
    rm -rf "$out/.consumer"
  fi
done
rm -rf "$check"

# Explorer's file properties read the resource through GetFileVersionInfoW,
# which also reads an ARM64 DLL as data on x86-64 Windows.
echo "== the archived DLLs' version resources through GetFileVersionInfoW under Wine"
wine_work=$PWD/build/archive-wine
mkdir -p "$wine_work"
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wold-style-cast \
  -Werror -static -o "$wine_work/version_info.exe" tests/windows/version_info.cpp -lversion
export WINEPREFIX=$wine_work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stop_server() { timeout -k 5 30 /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; }
trap stop_server EXIT
# Server and services start detached, so no Wine process holds this script's output open.
timeout -k 5 30 /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
timeout -k 5 300 /usr/lib/wine/wine64 wineboot --init </dev/null >/dev/null 2>&1
for dll in "$out"/.windows/*.dll; do
  timeout -k 5 120 /usr/lib/wine/wine64 "$wine_work/version_info.exe" "Z:$dll" Dorvane "$version" </dev/null |
    tr -d '\r' >"$wine_work/version_info.log" || { cat "$wine_work/version_info.log"; exit 1; }
  echo "${dll##*/}: $(grep -c '^PASS' "$wine_work/version_info.log") checks passed"
done
rm -rf "$out/.windows"
echo "Release archives in $out"
