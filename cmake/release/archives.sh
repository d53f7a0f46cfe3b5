#!/usr/bin/env bash
# Builds the release archive of every target into one folder and checks each:
# its SHA-256 file, the checksums inside it, the licence and notices, the
# DLLs' machines, exports, imports and version resources (the last also as
# GetFileVersionInfoW reads them under Wine), and the plug-in example built
# against the Linux x86-64 archive and against the Windows x86-64 archive
# (its tests under Wine).
#   cmake/release/archives.sh [--check] [FOLDER]   (default build/archives; run from the repository root)
# --check builds everything a second time from a fresh clone of the commit and
# fails unless the four archives come out byte for byte the same.
#
# An archive holds only what the commit holds: its members are sorted, owned
# by 0:0 and stamped with the commit's time; the binaries carry no path and no
# link time (DORVANE_REPRODUCIBLE).
set -euo pipefail

check=false
if [ "${1:-}" = --check ]; then
  check=true
  shift
fi
if [ ! -f CMakePresets.json ] || [ ! -f cmake/release/pack.py ]; then
  echo "archives.sh: run this from the repository root" >&2
  exit 2
fi
out=$(realpath -m "${1:-build/archives}")
root=$PWD
jobs=${DORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}

source cmake/ensure_packages.sh
ensure_packages cmake ninja-build g++ pkg-config libffi-dev libcli11-dev nlohmann-json3-dev python3 googletest \
  libgtest-dev mingw-w64 g++-mingw-w64-x86-64-posix g++-aarch64-linux-gnu libffi-dev:arm64 qemu-user-static \
  wine64 wine clang-16 lld-19 llvm-16 unzip

version=$(sed -n -E 's/^project\(dorvane VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
epoch=$(git log -1 --format=%ct 2>/dev/null) || {
  echo "archives.sh: the archives take their time stamps from the commit, and $root is no git checkout" >&2
  exit 2
}
export SOURCE_DATE_EPOCH=$epoch
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "archives.sh: note: the checkout has uncommitted changes; the archives hold them" >&2
fi
rm -rf "$out"
mkdir -p "$out"

# Configures and builds one target's release: the plug-in and hostsim, no tests.
build() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=OFF \
        -DDORVANE_REPRODUCIBLE=ON -DDORVANE_WERROR=ON "$@" >/dev/null
  cmake --build "$folder" -j "$jobs"
}

# Packs a build's archive (cmake/release/make_archive.cmake) into the folder.
archive() {
  cmake -DSETTINGS="$1/release/archive-settings.cmake" -DOUT="$out" -DEPOCH="$epoch" \
        -P cmake/release/make_archive.cmake >/dev/null
}

echo "== linux-x86_64"
build build/release-linux-x86_64
archive build/release-linux-x86_64

echo "== windows-x64"
DORVANE_JOBS=$jobs cmake/cross/windows-libffi.sh x64
build build/release-windows-x64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-x64-mingw.cmake"
cmake -DDLL=build/release-windows-x64/bin/dorvane.dll -DMACHINE=AMD64 -DOBJDUMP=x86_64-w64-mingw32-objdump \
      -P cmake/check_windows_dll.cmake
archive build/release-windows-x64

echo "== windows-arm64"
DORVANE_JOBS=$jobs cmake/cross/windows-arm64-runtime.sh
build build/release-windows-arm64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-arm64.cmake"
cmake -DDLL=build/release-windows-arm64/bin/dorvane.dll -DMACHINE=ARM64 -DREADOBJ=llvm-readobj-16 \
      -P cmake/check_windows_dll.cmake
archive build/release-windows-arm64

echo "== linux-aarch64"
cmake/cross/binfmt-aarch64.sh
build build/release-linux-aarch64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/linux-aarch64.cmake"
archive build/release-linux-aarch64

echo "== checking the archives"
unpacked=$root/build/archive-check
rm -rf "$unpacked"
for archive in "$out"/dorvane-*.zip "$out"/dorvane-*.tar.gz; do
  (cd "$out" && sha256sum --quiet -c "${archive##*/}.sha256")
  mkdir -p "$unpacked"
  case "$archive" in
    *.zip) unzip -q "$archive" -d "$unpacked" ;;
    *) tar -xzf "$archive" -C "$unpacked" ;;
  esac
  top=$(echo "$unpacked"/dorvane-*)
  (cd "$top" && sha256sum --quiet -c SHA256SUMS)
  for file in LICENSE THIRD-PARTY-NOTICES.txt README.md; do
    [ -s "$top/$file" ] || { echo "${archive##*/} has no $file" >&2; exit 1; }
  done
  grep -q 'The Dorvane developers' "$top/LICENSE"
  if [ -f "$top/dorvane.dll" ]; then  # stripped, the resource must still be there
    [ -f "$top/bin/hostsim.exe" ] || { echo "${archive##*/} has no bin/hostsim.exe" >&2; exit 1; }
    python3 cmake/check_version_resource.py "$top/dorvane.dll" Dorvane "$version" >/dev/null
    mkdir -p "$out/.windows" && cp "$top/dorvane.dll" "$out/.windows/$(basename "$archive" .zip).dll"
  else
    [ -f "$top/bin/hostsim" ] || { echo "${archive##*/} has no bin/hostsim" >&2; exit 1; }
  fi
  echo "${archive##*/}: $(stat -c %s "$archive") bytes, sha256 $(cut -d' ' -f1 "$archive.sha256")"
  (cd "$unpacked" && find . -type f -printf '  %P  %s bytes\n' | sort)
  case "$archive" in
    *-linux-x86_64.tar.gz) cp -r "$top" "$out/.linux-prefix" ;;
    *-windows-x64.zip) cp -r "$top" "$out/.windows-prefix" ;;
  esac
  rm -rf "$unpacked"
done

echo "== the plug-in example against the Linux x86-64 archive"
cmake -S examples/plugin-author -B "$out/.example-linux" -G Ninja -DCMAKE_PREFIX_PATH="$out/.linux-prefix" >/dev/null
cmake --build "$out/.example-linux" -j "$jobs" >/dev/null
ctest --test-dir "$out/.example-linux" -j "$jobs" --output-on-failure | grep 'tests passed' | sed 's/^/  /'

echo "== the plug-in example against the Windows x86-64 archive, under Wine"
cmake -S examples/plugin-author -B "$out/.example-windows" -G Ninja -DCMAKE_PREFIX_PATH="$out/.windows-prefix" \
      -DCMAKE_TOOLCHAIN_FILE="$root/examples/plugin-author/toolchains/windows-x64-mingw.cmake" \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$root/cmake/wine/wine-x64.sh" >/dev/null
cmake --build "$out/.example-windows" -j "$jobs" >/dev/null
cmake/wine/wine-x64.sh --start
status=0
ctest --test-dir "$out/.example-windows" -j 2 --output-on-failure --repeat until-pass:2 >"$out/.example-windows.log" 2>&1 ||
  status=$?
grep 'tests passed' "$out/.example-windows.log" | sed 's/^/  /' || true
[ "$status" = 0 ] || { cat "$out/.example-windows.log"; cmake/wine/wine-x64.sh --stop; exit 1; }
cmake/release/example_from_archives.sh "$out/.linux-prefix" "$out/.windows-prefix" "$out" "$jobs"

# Explorer's file properties read the resource through GetFileVersionInfoW,
# which also reads an ARM64 DLL as data on x86-64 Windows.
echo "== the archived DLLs' version resources through GetFileVersionInfoW under Wine"
mkdir -p build/archive-wine
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wold-style-cast \
  -Werror -static -o build/archive-wine/version_info.exe tests/windows/version_info.cpp -lversion
for dll in "$out"/.windows/*.dll; do
  cmake/wine/wine-x64.sh build/archive-wine/version_info.exe "Z:$dll" Dorvane "$version" </dev/null |
    tr -d '\r' >build/archive-wine/version_info.log || { cat build/archive-wine/version_info.log; exit 1; }
  echo "  ${dll##*/}: $(grep -c '^PASS' build/archive-wine/version_info.log) checks passed"
done
cmake/wine/wine-x64.sh --stop
rm -rf "$out/.windows" "$out/.linux-prefix" "$out/.windows-prefix" "$out/.example-linux" "$out/.example-windows" \
       "$out/.example-windows.log"

if $check; then
  echo "== a second build from a fresh clone of $(git rev-parse --short HEAD)"
  clone=$root/build/release-clone
  rm -rf "$clone"
  git clone -q --no-hardlinks "$root" "$clone"
  git -C "$clone" checkout -q "$(git rev-parse HEAD)"
  # The ARM64 runtime is an input keyed by package versions, not an output,
  # and takes minutes to build: the clone gets a copy. libffi (seconds) is
  # built afresh, since its pkg-config file names the folder it was built for.
  mkdir -p "$clone/build"
  [ -d build/windows-arm64-sysroot ] && cp -a build/windows-arm64-sysroot "$clone/build/"
  (cd "$clone" && DORVANE_JOBS=$jobs cmake/release/archives.sh "$clone/build/archives") >"$root/build/release-clone.log" 2>&1 ||
    { tail -n 40 "$root/build/release-clone.log"; echo "archives.sh: the second build failed" >&2; exit 1; }
  differ=0
  for sum in "$out"/*.sha256; do
    if cmp -s "$sum" "$clone/build/archives/${sum##*/}"; then
      echo "  same bytes: $(cat "$sum")"
    else
      echo "  DIFFERENT: ${sum##*/}: $(cut -d' ' -f1 "$sum") here, $(cut -d' ' -f1 "$clone/build/archives/${sum##*/}") there"
      differ=1
    fi
  done
  [ "$differ" = 0 ] || { echo "archives.sh: the two builds gave different archives" >&2; exit 1; }
  rm -rf "$clone"
fi
echo "Release archives in $out"
