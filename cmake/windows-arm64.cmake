# Windows on 64-bit Arm with clang-16, lld-19 and the runtime that cmake/cross/windows-arm64-runtime.sh builds.
# The C++ runtime (libc++, libc++abi, libunwind, compiler-rt) is linked in
# statically, so the DLL needs only KERNEL32 and the UCRT.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)

if(NOT DORVANE_SYSROOT)
  get_filename_component(DORVANE_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/windows-arm64-sysroot" ABSOLUTE)
endif()
# try_compile projects read this file again and need the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DORVANE_SYSROOT)

set(CMAKE_C_COMPILER clang-16)
set(CMAKE_C_COMPILER_TARGET aarch64-w64-mingw32)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_CXX_COMPILER_TARGET aarch64-w64-mingw32)
set(CMAKE_RC_COMPILER llvm-windres-16)
set(CMAKE_AR llvm-ar-16)
set(CMAKE_RANLIB llvm-ranlib-16)
set(CMAKE_SYSROOT ${DORVANE_SYSROOT})

# The builtins live in a resource directory inside the sysroot, beside links to clang's headers.
# Compiles see only the flags that apply to them, so -Werror builds stay quiet.
set(_compile "-resource-dir=${DORVANE_SYSROOT}/clang-resource -stdlib=libc++")
set(_link "${_compile} -rtlib=compiler-rt -unwindlib=libunwind -fuse-ld=lld-19 -static")
set(CMAKE_CXX_FLAGS_INIT "${_compile}")
set(CMAKE_C_FLAGS_INIT "-resource-dir=${DORVANE_SYSROOT}/clang-resource")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_link}")

# Tests run under Debian's arm64 Wine in a private root (cmake/cross/wine-arm64-root.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine/wine-arm64.sh)

set(CMAKE_FIND_ROOT_PATH ${DORVANE_SYSROOT})
# libffi (cmake/cross/windows-libffi.sh) is installed into the sysroot.
set(ENV{PKG_CONFIG_LIBDIR} ${DORVANE_SYSROOT}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# No Windows GoogleTest or JSON package exists: GoogleTest is built from source,
# the header-only packages are taken from Debian.
set(CMAKE_PROJECT_dorvane_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/cross/windows_packages.cmake)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
