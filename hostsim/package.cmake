# Installs hostsim's core library as the CMake package "hostsim", so that a
# test of another plug-in can find_package(hostsim CONFIG REQUIRED) and link
# hostsim::core; the tool itself is hostsim::hostsim (cli/). The package's
# components are core and tool.
include(CMakePackageConfigHelpers)

# The headers a test of another plug-in includes, all of include/hostsim: the
# Host, the values and records it hands back, and the host's entry list.
install(DIRECTORY include/hostsim DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(TARGETS hostsim_core EXPORT hostsimTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

# libffi: the system's, found again by the package through pkg-config, where
# the system has one (Linux); where it has none (Windows x86-64), the static
# libffi that hostsim was built with travels in the package's lib/. Windows
# ARM64 calls members without it.
if(NOT TARGET PkgConfig::FFI)
  set(HOSTSIM_FFI none)
  set(HOSTSIM_FFI_NOTE "Not on this platform.")
elseif(WIN32)
  set(HOSTSIM_FFI bundled)
  set(HOSTSIM_FFI_NOTE "Windows has no system libffi: the static one hostsim was built with is installed beside it.")
  find_library(HOSTSIM_FFI_ARCHIVE NAMES libffi.a PATHS ${FFI_LIBRARY_DIRS} NO_DEFAULT_PATH REQUIRED)
  install(FILES ${HOSTSIM_FFI_ARCHIVE} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
else()
  set(HOSTSIM_FFI system)
  set(HOSTSIM_FFI_NOTE "The system's libffi, through pkg-config, as hostsim's own build found it.")
endif()

set(hostsim_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/hostsim)
set(HOSTSIM_SCHEMA_FILE ${CMAKE_INSTALL_DATADIR}/hostsim/hostsim.schema.json)
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/hostsimConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/hostsimConfig.cmake
                              INSTALL_DESTINATION ${hostsim_package_dir}
                              PATH_VARS HOSTSIM_SCHEMA_FILE)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/hostsimConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hostsimConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/hostsimConfigVersion.cmake
        DESTINATION ${hostsim_package_dir} COMPONENT development)
install(EXPORT hostsimTargets NAMESPACE hostsim:: DESTINATION ${hostsim_package_dir} COMPONENT development)

# What a plug-in author needs beside the package, so that the archive alone
# is enough: the guide and the validator's pages (share/doc/hostsim/), the
# example plug-in they refer to, and the MinGW toolchain file for Windows
# x86-64 builds from Linux (share/hostsim/).
install(FILES ${PROJECT_SOURCE_DIR}/docs/plugin-authors.md ${PROJECT_SOURCE_DIR}/docs/validator-trace-and-sweep.md
              ${PROJECT_SOURCE_DIR}/docs/validator-fuzz-versions-lint.md ${PROJECT_SOURCE_DIR}/docs/isolation.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/hostsim COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/plugin-author
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/hostsim/examples COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/examples/plugin-author/toolchains/windows-x64-mingw.cmake
        DESTINATION ${CMAKE_INSTALL_DATADIR}/hostsim COMPONENT development)
