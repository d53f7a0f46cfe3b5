# The release archive of this build, dorvane-<version>-<target>.zip on Windows
# and .tar.gz elsewhere: the installed plug-in, hostsim with its library,
# headers and CMake package, a README for the platform, LICENSE, the
# third-party notices read from the link maps and SHA256SUMS. This file writes
# the README and the settings that release/make_archive.cmake packs it with:
#   cmake -DSETTINGS=<build>/release/archive-settings.cmake -DOUT=<folder> [-DEPOCH=<seconds>] -P cmake/release/make_archive.cmake
if(CMAKE_SYSTEM_NAME STREQUAL "Windows" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(ARM64|aarch64)$")
  set(_release_target windows-arm64)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(_release_target windows-x64)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" _release_target)
endif()
set(DORVANE_RELEASE_TARGET ${_release_target} CACHE STRING "Target named in the release archive's file name")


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
if(TARGET hostsim)
  if(WIN32)
    set(DORVANE_RELEASE_HOSTSIM_FILE bin/hostsim.exe)
    set(DORVANE_RELEASE_HOSTSIM_NEEDS "It needs only what Windows itself provides.")
  else()
    set(DORVANE_RELEASE_HOSTSIM_FILE bin/hostsim)
    set(DORVANE_RELEASE_HOSTSIM_NEEDS "It needs libffi (`libffi8` on Debian); `man share/man/man1/hostsim.1` is its manual.")
  endif()
  file(READ ${CMAKE_CURRENT_LIST_DIR}/release/hostsim-section.md DORVANE_RELEASE_HOSTSIM)
  string(CONFIGURE "${DORVANE_RELEASE_HOSTSIM}" DORVANE_RELEASE_HOSTSIM @ONLY)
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

# The shipped binaries, each as its installed path and its link map's name.
if(WIN32)
  set(_release_binaries dorvane.dll=dorvane)
  if(TARGET hostsim)
    list(APPEND _release_binaries bin/hostsim.exe=hostsim)
  endif()
else()
  set(_release_binaries ${DORVANE_PLUGIN_DESTINATION}/libdorvane.so=dorvane)
  if(TARGET hostsim)
    list(APPEND _release_binaries ${CMAKE_INSTALL_BINDIR}/hostsim=hostsim)
  endif()
endif()
if(WIN32)
  set(_release_extension zip)
else()
  set(_release_extension tar.gz)
endif()
file(WRITE ${PROJECT_BINARY_DIR}/release/archive-settings.cmake
  "set(SOURCE \"${PROJECT_SOURCE_DIR}\")\n"
  "set(BUILD \"${PROJECT_BINARY_DIR}\")\n"
  "set(NAME dorvane-${PROJECT_VERSION}-${DORVANE_RELEASE_TARGET})\n"
  "set(EXTENSION ${_release_extension})\n"
  "set(BINARIES \"${_release_binaries}\")\n")

# `cpack` (the release workflow's package step) packs this build's archive
# the same way, through cmake/release/make_archive.cmake: CPack's own
# generators would not give the same bytes twice.
set(CPACK_PACKAGE_NAME dorvane)
set(CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING OFF)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/release/cpack_archive.cmake)
set(CPACK_DORVANE_ARCHIVE_SETTINGS ${PROJECT_BINARY_DIR}/release/archive-settings.cmake)
set(CPACK_DORVANE_MAKE_ARCHIVE ${CMAKE_CURRENT_LIST_DIR}/release/make_archive.cmake)
include(CPack)
