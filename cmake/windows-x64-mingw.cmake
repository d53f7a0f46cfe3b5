# Windows x86-64 with Debian's MinGW-w64 GCC. The C++ runtime is linked in
# statically; the DLL and the test executables then need only what Windows
# itself provides. Tests run under Debian's x86-64 Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# libffi comes from cmake/cross/windows-libffi.sh, built into the build folder.
get_filename_component(_libffi "${CMAKE_CURRENT_LIST_DIR}/../build/windows-x64-libffi" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${_libffi})
set(ENV{PKG_CONFIG_LIBDIR} ${_libffi}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine/wine-x64.sh)

# No Windows GoogleTest or JSON package exists: GoogleTest is built from source,
# the header-only packages are taken from Debian.
set(CMAKE_PROJECT_dorvane_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/cross/windows_packages.cmake)
