# Debian's header-only JSON and CLI11 packages for a Windows cross build: their
# headers live in /usr/include beside the build machine's C library, which a
# Windows compiler must not see, so a folder of links to just those headers
# stands in for it.
set(_headers ${PROJECT_BINARY_DIR}/header-only-packages)
file(MAKE_DIRECTORY ${_headers})
foreach(folder nlohmann CLI)
  if(EXISTS /usr/include/${folder} AND NOT EXISTS ${_headers}/${folder})
    file(CREATE_LINK /usr/include/${folder} ${_headers}/${folder} SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_headers})
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/nlohmann_json-config.cmake
     "# nlohmann_json::nlohmann_json comes from cmake/cross/header_only_packages.cmake.\n")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/nlohmann_json-config-version.cmake
     "set(PACKAGE_VERSION 3)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
if(EXISTS ${_headers}/CLI)
  add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_headers})
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/CLI11-config.cmake
       "# CLI11::CLI11 comes from cmake/cross/header_only_packages.cmake.\n")
endif()
