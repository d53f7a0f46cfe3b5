#!/usr/bin/env bash
# Builds the release archive of every target into one folder and checks each:
# its SHA-256 file, the checksums inside it, and for Windows the DLL's exports,
# imports and version resource.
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
  mingw-w64 g++-mingw-w64-x86-64-posix g++-aarch64-linux-gnu googletest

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
cmake -DDLL=build/windows-x64-mingw/bin/dorvane.dll -DOBJDUMP=x86_64-w64-mingw32-objdump \
      -P cmake/check_windows_dll.cmake
pack build/windows-x64-mingw

echo "== windows-arm64"
cmake/cross/windows-arm64-dll.sh
pack build/windows-arm64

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
  fi
  echo "${archive##*/}: $(stat -c %s "$archive") bytes"
  (cd "$check" && find . -type f -printf '  %P  %s bytes\n' | sort)
done
rm -rf "$check"
echo "Release archives in $out"
