#!/usr/bin/env bash
# Builds libffi from Debian's source package as a static library for a
# Windows target, for hostsim's member calls. Kept for later runs as long as
# the source package and the compiler keep their versions.
#   cmake/cross/windows-libffi.sh x64     into build/windows-x64-libffi (MinGW-w64 GCC)
#   cmake/cross/windows-libffi.sh arm64   into build/windows-arm64-sysroot (after windows-arm64-runtime.sh)
# hostsim uses the x64 one. The arm64 one builds and calls, but its assembly
# frames carry no Windows unwind data, so an exception raised inside a call
# cannot be dispatched past them; hostsim calls members there through typed
# function pointers instead (hostsim/native_call/).
set -euo pipefail
cd "$(dirname "$0")/../.."

root=$PWD
jobs=${DORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
case "${1:-}" in
  x64)
    host=x86_64-w64-mingw32
    prefix=$root/build/windows-x64-libffi
    cc=x86_64-w64-mingw32-gcc-posix
    compiler_package=gcc-mingw-w64-x86-64-posix
    packages=(gcc-mingw-w64-x86-64-posix)
    ;;
  arm64)
    host=aarch64-w64-mingw32
    prefix=$root/build/windows-arm64-sysroot
    if [ ! -f "$prefix/.complete" ]; then
      echo "no ARM64 runtime in $prefix; run cmake/cross/windows-arm64-runtime.sh first" >&2
      exit 1
    fi
    cc="clang-16 --target=$host --sysroot=$prefix -resource-dir=$prefix/clang-resource -rtlib=compiler-rt -unwindlib=libunwind -fuse-ld=lld-19"
    compiler_package=clang-16
    packages=(clang-16 lld-19 llvm-16)
    ;;
  *) echo "usage: $0 x64|arm64" >&2; exit 2 ;;
esac
work=$root/build/windows-$1-libffi-work
stamp=$prefix/.libffi

source cmake/ensure_packages.sh
source cmake/cross/private_apt.sh
ensure_packages "${packages[@]}" make dpkg-dev

private_apt "$work/apt" deb-src
apt_get() { APT_CONFIG=$work/apt/apt.conf apt-get "$@"; }
apt_get update -qq
version=$(apt_get source --print-uris -qq libffi | sed -n "s/^'[^']*' libffi_\([^ ]*\)\.dsc .*/\1/p")
key="libffi $version, $compiler_package $(dpkg-query -W -f='${Version}' "$compiler_package")"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
  echo "reusing libffi for $host in $prefix ($key)"
  exit 0
fi

started=$SECONDS
rm -rf "$work/src" "$work/build"
mkdir -p "$work/src" "$work/build"
(cd "$work" && apt_get source --download-only -qq libffi 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
tar -xf "$(ls "$work"/libffi_*.orig.tar.* | grep -v '\.asc$' | head -n 1)" -C "$work/src" --strip-components=1
cd "$work/build"
"$work/src/configure" --host=$host --prefix="$prefix" --enable-static --disable-shared --disable-docs \
  --disable-multi-os-directory CC="$cc" CFLAGS=-O2 \
  AR=$( [ "$1" = arm64 ] && echo llvm-ar-16 || echo $host-ar ) \
  RANLIB=$( [ "$1" = arm64 ] && echo llvm-ranlib-16 || echo $host-ranlib ) >"$work/configure.log" 2>&1 ||
  { tail -n 30 "$work/configure.log" >&2; exit 1; }
make -s -j "$jobs" >"$work/make.log" 2>&1 || { tail -n 30 "$work/make.log" >&2; exit 1; }
make -s install >/dev/null
cd "$root"
echo "$key" >"$stamp"
rm -rf "$work"
echo "libffi for $host ready in $((SECONDS - started)) s: $prefix ($key)"
