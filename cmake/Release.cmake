# The release archive of this build: dorvane-<version>-<target>.zip on
# Windows and .tar.gz on Linux, holding the installed plug-in (and, in a native
# Linux build, hostsim with its library, headers and CMake package), a README
# for the platform and SHA256SUMS of every file in it. `cpack` in the build
# folder writes it, with the archive's own .sha256 beside it.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(ARM64|aarch64)$")
  set(_release_target windows-arm64)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(_release_target windows-x64)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" _release_target)
endif()
set(DORVANE_RELEASE_TARGET ${_release_target} CACHE STRING "Target named in the release archive's file name")

# hostsim is a tool for the machine that builds and tests plug-ins, so only a
# native build ships it.
set(_release_components plugin)
if(TARGET hostsim AND NOT CMAKE_CROSSCOMPILING)
  list(APPEND _release_components hostsim development)
endif()

# The README: one text, with the paragraphs that differ per platform.
if(WIN32)
  set(DORVANE_RELEASE_LIBRARY dorvane.dll)
  set(DORVANE_RELEASE_LOG "the debugger output (OutputDebugString)")
  file(READ ${CMAKE_CURRENT_LIST_DIR}/release/placement-windows.md DORVANE_RELEASE_PLACEMENT)
else()
  set(DORVANE_RELEASE_LIBRARY ${DORVANE_PLUGIN_DESTINATION}/libdorvane.so)
  set(DORVANE_RELEASE_LOG "standard error")
  file(READ ${CMAKE_CURRENT_LIST_DIR}/release/placement-linux.md DORVANE_RELEASE_PLACEMENT)
endif()
set(DORVANE_RELEASE_HOSTSIM "")
if("hostsim" IN_LIST _release_components)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/release/hostsim-section.md DORVANE_RELEASE_HOSTSIM)
endif()
set(_platforms windows-arm64 "Windows on 64-bit Arm (ARM64)" windows-x64 "Windows x86-64"
               linux-x86_64 "Linux x86-64" linux-aarch64 "Linux on 64-bit Arm (aarch64)")
list(FIND _platforms ${DORVANE_RELEASE_TARGET} _index)
if(_index LESS 0)
  set(DORVANE_RELEASE_PLATFORM ${DORVANE_RELEASE_TARGET})
else()
  math(EXPR _index "${_index} + 1")
  list(GET _platforms ${_index} DORVANE_RELEASE_PLATFORM)
endif()
string(CONFIGURE "${DORVANE_RELEASE_PLACEMENT}" DORVANE_RELEASE_PLACEMENT @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/release/README.md.in ${PROJECT_BINARY_DIR}/release/README.md @ONLY)

set(CPACK_PACKAGE_NAME dorvane)
set(CPACK_PACKAGE_VENDOR Dorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME dorvane-${PROJECT_VERSION}-${DORVANE_RELEASE_TARGET})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_CHECKSUM SHA256)
# Executables and shared libraries go into the archive stripped, by a strip
# that reads the target's format (clang's Windows builds need LLVM's).
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  find_program(DORVANE_LLVM_STRIP NAMES llvm-strip-16 llvm-strip-19 llvm-strip)
  set(CMAKE_STRIP ${DORVANE_LLVM_STRIP})
endif()
if(CMAKE_STRIP)
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component IN LISTS _release_components)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${PROJECT_BINARY_DIR} ${PROJECT_NAME} ${component} /)
endforeach()
set(CPACK_DORVANE_README ${PROJECT_BINARY_DIR}/release/README.md)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/release/finish_archive.cmake)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
