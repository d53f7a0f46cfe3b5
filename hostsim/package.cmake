# Installs hostsim's core library as the CMake package "hostsim", so that a
# test of another plug-in can find_package(hostsim CONFIG REQUIRED) and link
# hostsim::core; the tool itself is hostsim::hostsim (cli/).
include(CMakePackageConfigHelpers)

# Only the headers a test of another plug-in includes: the Host, the values
# and records it hands back, and the host's entry list they are made from.
# The consumer example compiles against these alone.
install(FILES host.h vocabulary.h records.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/hostsim COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/host/host_entry_list.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/host
        COMPONENT development)
install(TARGETS hostsim_core EXPORT hostsimTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

set(hostsim_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/hostsim)
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/hostsimConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/hostsimConfig.cmake
                              INSTALL_DESTINATION ${hostsim_package_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/hostsimConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hostsimConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/hostsimConfigVersion.cmake
        DESTINATION ${hostsim_package_dir} COMPONENT development)
install(EXPORT hostsimTargets NAMESPACE hostsim:: DESTINATION ${hostsim_package_dir} COMPONENT development)
