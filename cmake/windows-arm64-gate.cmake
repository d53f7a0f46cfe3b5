# Compile-only toolchain for Windows on 64-bit Arm: Debian's clang with the
# MinGW-w64 headers and the libstdc++ headers of the x86-64 MinGW compiler.
# It checks that the plug-in's sources and record layouts hold for the
# ARM64 Windows ABI; there is no runtime here to link or run against.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ARM64)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

find_program(DORVANE_GATE_CLANG NAMES clang++-16 clang++-19 clang++ REQUIRED)
set(CMAKE_CXX_COMPILER ${DORVANE_GATE_CLANG})
set(CMAKE_CXX_COMPILER_TARGET aarch64-w64-mingw32)

set(_libstdcxx /usr/lib/gcc/x86_64-w64-mingw32/12-posix/include/c++)
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc++ -isystem ${_libstdcxx} -isystem ${_libstdcxx}/x86_64-w64-mingw32 -isystem /usr/share/mingw-w64/include")
