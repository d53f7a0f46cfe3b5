#!/usr/bin/env bash
# Checks the release archives that the four release workflows packed into
# build/archives (./run.sh release runs the workflows, then this): what CMake
# cannot check. Each archive's SHA-256 file, the checksums inside it, the
# licence and notices, the DLLs' machines, exports, imports and version
# resources (the last also as GetFileVersionInfoW reads them under Wine), and
# the plug-in example built against the Linux x86-64 archive and against the
# Windows x86-64 archive (its tests under Wine).
#   cmake/release/archives.sh [--check] [FOLDER]   (run from the repository root)
# FOLDER (default build/archives) receives a copy of the checked archives.
# --check runs ./run.sh release a second time in a fresh clone of the commit
# and fails unless the four archives come out byte for byte the same.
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
root=$PWD
archives=$root/build/archives
out=$(realpath -m "${1:-$archives}")
jobs=${DORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}

source cmake/ensure_packages.sh
ensure_packages python3 unzip binutils mingw-w64 g++-mingw-w64-x86-64-posix llvm-16 wine64 wine

version=$(sed -n -E 's/^project\(dorvane VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
git log -1 --format=%ct >/dev/null 2>&1 || {
  echo "archives.sh: the archives take their time stamps from the commit, and $root is no git checkout" >&2
  exit 2
}
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "archives.sh: note: the checkout has uncommitted changes; the archives hold them" >&2
fi

# The four archives the release workflows pack, with the machine of each DLL.
targets=(linux-x86_64 linux-aarch64 windows-x64:AMD64 windows-arm64:ARM64)

echo "== checking the archives"
unpacked=$root/build/archive-check
work=$root/build/archive-work
rm -rf "$unpacked" "$work"
mkdir -p "$work/windows"
for entry in "${targets[@]}"; do
  target=${entry%%:*}
  machine=${entry#*:}
  case "$target" in
    windows-*) archive=$archives/dorvane-$version-$target.zip ;;
    *) archive=$archives/dorvane-$version-$target.tar.gz ;;
  esac
  [ -f "$archive" ] || { echo "archives.sh: no ${archive#"$root"/}; run ./run.sh release" >&2; exit 1; }
  (cd "$archives" && sha256sum --quiet -c "${archive##*/}.sha256")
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
    if [ "$machine" = AMD64 ]; then
      dump=-DOBJDUMP=x86_64-w64-mingw32-objdump
    else
      dump=-DREADOBJ=llvm-readobj-16
    fi
    cmake -DDLL="$top/dorvane.dll" -DMACHINE="$machine" "$dump" -P cmake/check_windows_dll.cmake
    python3 cmake/check_version_resource.py "$top/dorvane.dll" Dorvane "$version" >/dev/null
    cp "$top/dorvane.dll" "$work/windows/$(basename "$archive" .zip).dll"
  else
    [ -f "$top/bin/hostsim" ] || { echo "${archive##*/} has no bin/hostsim" >&2; exit 1; }
  fi
  echo "${archive##*/}: $(stat -c %s "$archive") bytes, sha256 $(cut -d' ' -f1 "$archive.sha256")"
  (cd "$unpacked" && find . -type f -printf '  %P  %s bytes\n' | sort)
  case "$target" in
    linux-x86_64) cp -r "$top" "$work/linux-prefix" ;;
    windows-x64) cp -r "$top" "$work/windows-prefix" ;;
  esac
  rm -rf "$unpacked"
done

echo "== the plug-in example against the Linux x86-64 archive"
cmake -S examples/plugin-author -B "$work/example-linux" -G Ninja -DCMAKE_PREFIX_PATH="$work/linux-prefix" >/dev/null
cmake --build "$work/example-linux" -j "$jobs" >/dev/null
ctest --test-dir "$work/example-linux" -j "$jobs" --output-on-failure | grep 'tests passed' | sed 's/^/  /'

echo "== the plug-in example against the Windows x86-64 archive, under Wine"
cmake -S examples/plugin-author -B "$work/example-windows" -G Ninja -DCMAKE_PREFIX_PATH="$work/windows-prefix" \
      -DCMAKE_TOOLCHAIN_FILE="$root/examples/plugin-author/toolchains/windows-x64-mingw.cmake" \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$root/cmake/wine/wine-x64.sh" >/dev/null
cmake --build "$work/example-windows" -j "$jobs" >/dev/null
cmake/wine/wine-x64.sh --start
status=0
ctest --test-dir "$work/example-windows" -j 2 --output-on-failure --repeat until-pass:2 >"$work/example-windows.log" 2>&1 ||
  status=$?
grep 'tests passed' "$work/example-windows.log" | sed 's/^/  /' || true
[ "$status" = 0 ] || { cat "$work/example-windows.log"; cmake/wine/wine-x64.sh --stop; exit 1; }
cmake/release/example_from_archives.sh "$work/linux-prefix" "$work/windows-prefix" "$work" "$jobs"

# Explorer's file properties read the resource through GetFileVersionInfoW,
# which also reads an ARM64 DLL as data on x86-64 Windows.
echo "== the archived DLLs' version resources through GetFileVersionInfoW under Wine"
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wold-style-cast \
  -Werror -static -o "$work/version_info.exe" tests/windows/version_info.cpp -lversion
for dll in "$work"/windows/*.dll; do
  cmake/wine/wine-x64.sh "$work/version_info.exe" "Z:$dll" Dorvane "$version" </dev/null |
    tr -d '\r' >"$work/version_info.log" || { cat "$work/version_info.log"; cmake/wine/wine-x64.sh --stop; exit 1; }
  echo "  ${dll##*/}: $(grep -c '^PASS' "$work/version_info.log") checks passed"
done
cmake/wine/wine-x64.sh --stop

# Further checks of the unpacked archives or of the example builds go here,
# one line each, before the work folder goes.
rm -rf "$work"

if [ "$out" != "$archives" ]; then
  mkdir -p "$out"
  cp "$archives"/dorvane-"$version"-*.{zip,tar.gz,sha256} "$out"/  # not CPack's own files beside them
fi

if $check; then
  echo "== a second release from a fresh clone of $(git rev-parse --short HEAD)"
  clone=$root/build/release-clone
  rm -rf "$clone"
  git clone -q --no-hardlinks "$root" "$clone"
  git -C "$clone" checkout -q "$(git rev-parse HEAD)"
  # The ARM64 runtime is an input keyed by package versions, not an output,
  # and takes minutes to build: the clone gets a copy. libffi (seconds) is
  # built afresh, since its pkg-config file names the folder it was built for.
  mkdir -p "$clone/build"
  [ -d build/windows-arm64-sysroot ] && cp -a build/windows-arm64-sysroot "$clone/build/"
  (cd "$clone" && DORVANE_JOBS=$jobs ./run.sh release) >"$root/build/release-clone.log" 2>&1 ||
    { tail -n 40 "$root/build/release-clone.log"; echo "archives.sh: the second release failed" >&2; exit 1; }
  differ=0
  for sum in "$archives"/dorvane-"$version"-*.sha256; do
    if cmp -s "$sum" "$clone/build/archives/${sum##*/}"; then
      echo "  same bytes: $(cat "$sum")"
    else
      echo "  DIFFERENT: ${sum##*/}: $(cut -d' ' -f1 "$sum") here, $(cut -d' ' -f1 "$clone/build/archives/${sum##*/}") there"
      differ=1
    fi
  done
  [ "$differ" = 0 ] || { echo "archives.sh: the two releases gave different archives" >&2; exit 1; }
  rm -rf "$clone"
fi
echo "Release archives in $out"
