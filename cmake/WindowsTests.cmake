# Test executables of a Windows build made on Linux run under Wine, through
# the toolchain's CMAKE_CROSSCOMPILING_EMULATOR (cmake/wine/).
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
  # Wine's drive Z: is the Unix root, so a build path names the same file there.
  set(DORVANE_RUN_PATH_PREFIX "Z:")
  # Tests are listed when ctest runs, so building needs no Wine.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()

# Executables, never DLLs (the plug-in stays as users get it), of an ARM64
# build that runs under Debian's arm64 Wine link the va_list shim: hostsim.exe
# too, since the tests start it.
option(DORVANE_WINE_ARM64_VA_LIST_SHIM
       "Link the va_list shim for Debian's arm64 Wine into every ARM64 executable" OFF)
if(DORVANE_WINE_ARM64_VA_LIST_SHIM)
  add_library(wine_arm64_va_list_shim OBJECT ${PROJECT_SOURCE_DIR}/tests/windows/wine_arm64_va_list_shim.cpp)
  dorvane_warnings(wine_arm64_va_list_shim)
endif()

# Links the shim into every executable defined in DIRECTORY and below.
function(dorvane_link_wine_shim directory)
  if(NOT TARGET wine_arm64_va_list_shim)
    return()
  endif()
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${target} PRIVATE wine_arm64_va_list_shim)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    dorvane_link_wine_shim(${subdirectory})
  endforeach()
endfunction()
