#!/usr/bin/env bash
# Builds an ARM64 Windows C/C++ runtime from Debian's source packages into
# build/windows-arm64-sysroot (cmake/windows-arm64.cmake links with it). It is
# kept for later runs as long as the source packages and clang keep their versions.
#   cmake/cross/windows-arm64-runtime.sh  (installs what is missing when root)
set -euo pipefail

cd "$(dirname "$0")/../.."

root=$PWD
jobs=${DORVANE_JOBS:-$(nproc 2>/dev/null || echo 2)}
target=aarch64-w64-mingw32
sysroot=$root/build/windows-arm64-sysroot
work=$root/build/windows-arm64-runtime
apt_dir=$root/build/windows-arm64-apt
stamp=$sysroot/.complete

phase_start=$SECONDS
phase() {
  echo "== $1: $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

packages=(clang-16 lld-19 llvm-16 mingw-w64 cmake ninja-build make python3 dpkg-dev xz-utils bzip2)
source cmake/ensure_packages.sh
ensure_packages "${packages[@]}"
phase install

# The compiler as every step of the runtime build calls it. compiler-rt is looked
# up in the resource directory, so a private one in build/ holds the builtins
# next to links to clang's own headers; nothing goes into /usr.
resource=$sysroot/clang-resource
# The build folder's path stays out of the libraries (libunwind names its
# sources in messages), so binaries linked with them are the same from any clone.
cflags="--target=$target --sysroot=$sysroot -resource-dir=$resource -rtlib=compiler-rt -fuse-ld=lld-19"
cflags+=" -ffile-prefix-map=$work/="

source cmake/cross/private_apt.sh
# Source lines from the machine's own apt sources, fetched through a private
# configuration so /etc/apt and the system's package lists stay as they are.
private_apt "$apt_dir" deb-src
apt_get() { APT_CONFIG=$apt_dir/apt.conf apt-get "$@"; }
apt_get update -qq
source_version() { apt_get source --print-uris -qq "$1" | sed -n "s/^'[^']*' $1_\([^ ]*\)\.dsc .*/\1/p"; }
key="mingw-w64 $(source_version mingw-w64), llvm-toolchain-16 $(source_version llvm-toolchain-16), clang-16 $(dpkg-query -W -f='${Version}' clang-16), no build paths"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
  echo "reusing the runtime in $sysroot ($key)"
  exit 0
else
  rm -rf "$sysroot" "$work"
  mkdir -p "$work" "$resource/lib"
  ln -s "$(clang-16 -print-resource-dir)/include" "$resource/include"

  (cd "$work" && apt_get source --download-only -qq mingw-w64 llvm-toolchain-16 2>&1 |
     grep -v -e '^W: Download is performed unsandboxed' || true)
  mingw_tar=$(ls "$work"/mingw-w64_*.orig.tar.* | grep -v '\.asc$' | head -n 1)
  llvm_tar=$(ls "$work"/llvm-toolchain-16_*.orig.tar.* | grep -v '\.asc$' | head -n 1)
  phase "fetch sources"

  # Of LLVM's large tarball only the parts the runtime needs are unpacked.
  mkdir -p "$work/mingw-w64" "$work/llvm"
  tar -xf "$mingw_tar" -C "$work/mingw-w64" --strip-components=1
  tar -xf "$llvm_tar" -C "$work/llvm" --strip-components=1 --wildcards --no-wildcards-match-slash \
    '*/cmake' '*/runtimes' '*/libcxx' '*/libcxxabi' '*/libunwind' '*/compiler-rt/lib/builtins' \
    '*/compiler-rt/cmake' '*/compiler-rt/include' '*/compiler-rt/CMakeLists.txt' '*/llvm/cmake' '*/llvm/utils'
  phase "unpack sources"

  mkdir -p "$work/headers" && cd "$work/headers"
  "$work/mingw-w64/mingw-w64-headers/configure" --host=$target --prefix="$sysroot" \
    --with-default-msvcrt=ucrt >/dev/null
  make -s install >/dev/null
  cd "$root"
  phase "mingw-w64 headers"

  mkdir -p "$work/crt" && cd "$work/crt"
  "$work/mingw-w64/mingw-w64-crt/configure" --host=$target --prefix="$sysroot" \
    --enable-libarm64 --disable-lib32 --disable-lib64 --with-default-msvcrt=ucrt \
    CC="clang-16 $cflags" AR=llvm-ar-16 RANLIB=llvm-ranlib-16 DLLTOOL=llvm-dlltool-16 \
    CFLAGS=-O2 >/dev/null
  make -s -j "$jobs" >/dev/null 2>"$work/crt.log" || { tail -n 40 "$work/crt.log"; exit 1; }
  make -s install >/dev/null
  cd "$root"
  phase "mingw-w64 CRT"

  # Shared settings of the two CMake builds of LLVM's runtime pieces.
  llvm_cmake=(-G Ninja --no-warn-unused-cli -Wno-dev -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_SYSTEM_NAME=Windows
              -DCMAKE_SYSTEM_PROCESSOR=ARM64
              -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16
              -DCMAKE_ASM_COMPILER=clang-16
              -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cflags" -DCMAKE_ASM_FLAGS="$cflags"
              -DCMAKE_C_COMPILER_TARGET=$target -DCMAKE_CXX_COMPILER_TARGET=$target
              -DCMAKE_ASM_COMPILER_TARGET=$target
              -DCMAKE_C_COMPILER_WORKS=ON -DCMAKE_CXX_COMPILER_WORKS=ON
              -DCMAKE_AR=/usr/bin/llvm-ar-16 -DCMAKE_RANLIB=/usr/bin/llvm-ranlib-16
              -DCMAKE_RC_COMPILER=/usr/bin/llvm-windres-16
              -DCMAKE_FIND_ROOT_PATH="$sysroot" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
              -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
              -DLLVM_CONFIG_PATH=)

  cmake -S "$work/llvm/compiler-rt/lib/builtins" -B "$work/builtins" "${llvm_cmake[@]}" \
    -DCMAKE_INSTALL_PREFIX="$resource" -DCOMPILER_RT_DEFAULT_TARGET_ONLY=ON \
    -DCOMPILER_RT_BUILD_BUILTINS=ON -DCOMPILER_RT_INCLUDE_TESTS=OFF \
    -DLLVM_ENABLE_PER_TARGET_RUNTIME_DIR=OFF >/dev/null
  cmake --build "$work/builtins" -j "$jobs" >/dev/null
  cmake --install "$work/builtins" >/dev/null
  phase "compiler-rt builtins"

  # libc++abi goes into libc++.a and libunwind is its own static library, the
  # two names clang's -stdlib=libc++ -unwindlib=libunwind link.
  cmake -S "$work/llvm/runtimes" -B "$work/runtimes" "${llvm_cmake[@]}" \
    -DCMAKE_INSTALL_PREFIX="$sysroot" \
    -DLLVM_ENABLE_RUNTIMES="libunwind;libcxxabi;libcxx" -DLLVM_INCLUDE_TESTS=OFF \
    -DLIBUNWIND_ENABLE_SHARED=OFF -DLIBUNWIND_USE_COMPILER_RT=ON -DLIBUNWIND_INCLUDE_TESTS=OFF \
    -DLIBCXXABI_ENABLE_SHARED=OFF -DLIBCXXABI_USE_COMPILER_RT=ON -DLIBCXXABI_USE_LLVM_UNWINDER=ON \
    -DLIBCXXABI_INCLUDE_TESTS=OFF \
    -DLIBCXX_ENABLE_SHARED=OFF -DLIBCXX_USE_COMPILER_RT=ON -DLIBCXX_CXX_ABI=libcxxabi \
    -DLIBCXX_ENABLE_STATIC_ABI_LIBRARY=ON -DLIBCXX_INCLUDE_TESTS=OFF -DLIBCXX_INCLUDE_BENCHMARKS=OFF \
    -DLIBCXX_ENABLE_ABI_LINKER_SCRIPT=OFF >/dev/null
  cmake --build "$work/runtimes" -j "$jobs" >/dev/null
  cmake --install "$work/runtimes" >/dev/null
  phase "libunwind, libc++abi, libc++"

  echo "$key" >"$stamp"
  rm -rf "$work"
fi

echo "ARM64 Windows runtime ready in $sysroot ($key)"
