#!/usr/bin/env bash
# Builds an ARM64 Windows C/C++ runtime from Debian's source packages, links the real dorvane.dll with it and checks the DLL.
#   cmake/cross/windows-arm64-dll.sh     (from the repository root; installs what is missing when root)
set -euo pipefail

if [ ! -f CMakePresets.json ] || [ ! -f plugin/entry.cpp ]; then
  echo "run this from the repository root" >&2
  exit 2
fi

root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
target=aarch64-w64-mingw32
sysroot=$root/build/windows-arm64-sysroot
work=$root/build/windows-arm64-runtime
apt_dir=$root/build/windows-arm64-apt
build=$root/build/windows-arm64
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
cflags="--target=$target --sysroot=$sysroot -resource-dir=$resource -rtlib=compiler-rt -fuse-ld=lld-19"

if [ -f "$stamp" ]; then
  echo "reusing the runtime in $sysroot ($(cat "$stamp"))"
else
  rm -rf "$sysroot" "$work"
  mkdir -p "$work" "$resource/lib"
  ln -s "$(clang-16 -print-resource-dir)/include" "$resource/include"

  # Source lines from the machine's own apt sources, fetched through a private
  # configuration so /etc/apt and the system's package lists stay as they are.
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/empty.list"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      >"$apt_dir/sources.list.d/deb-src.sources"
  else
    sed -n -E 's/^deb( |\[)/deb-src\1/p' /etc/apt/sources.list >"$apt_dir/sources.list.d/deb-src.list"
  fi
  apt_opts=(-o Dir::Etc::SourceList="$apt_dir/empty.list"
            -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
            -o Dir::State::Lists="$apt_dir/lists"
            -o Dir::Cache="$apt_dir/cache")
  apt-get "${apt_opts[@]}" update -qq
  (cd "$work" && apt-get "${apt_opts[@]}" source --download-only -qq mingw-w64 llvm-toolchain-16 2>&1 |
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

  echo "mingw-w64 $(basename "$mingw_tar" | cut -d_ -f2 | sed 's/\.orig.*//'), llvm $(basename "$llvm_tar" | cut -d_ -f2 | sed 's/\.orig.*//')" >"$stamp"
  rm -rf "$work"
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-arm64.cmake" \
  -DDORVANE_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=Release -DDORVANE_PLUGIN_ONLY=ON \
  -DDORVANE_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" --target dorvane
phase "dorvane.dll"

dll=$build/bin/dorvane.dll
file_format=$(llvm-readobj-16 --file-headers "$dll")
grep -q 'Format: COFF-ARM64' <<<"$file_format" &&
  grep -q 'Machine: IMAGE_FILE_MACHINE_ARM64' <<<"$file_format" &&
  grep -q 'IMAGE_FILE_DLL' <<<"$file_format" &&
  grep -q 'Magic: 0x20B' <<<"$file_format" || {
  echo "$file_format" >&2
  echo "$dll is not a PE32+ ARM64 DLL" >&2
  exit 1
}
llvm-objdump-16 -f "$dll" | grep -q 'file format coff-arm64' || {
  echo "llvm-objdump-16 does not see $dll as coff-arm64" >&2
  exit 1
}
echo "$dll: PE32+ DLL, machine ARM64"
cmake -DDLL="$dll" -DREADOBJ=llvm-readobj-16 -P cmake/check_windows_dll.cmake
phase check
echo "Windows ARM64 DLL: passed"
