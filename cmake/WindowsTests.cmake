# Test executables of a Windows build made on Linux run under Wine, through
# the toolchain's CMAKE_CROSSCOMPILING_EMULATOR (cmake/wine/).
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
  # Wine's drive Z: is the Unix root, so a build path names the same file there.
  set(DORVANE_RUN_PATH_PREFIX "Z:")
  # Tests are listed when ctest runs, so building needs no Wine.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()

option(DORVANE_WINE_ARM64_VA_LIST_SHIM
       "Link the va_list shim for Debian's arm64 Wine into ARM64 test executables" OFF)
if(DORVANE_WINE_ARM64_VA_LIST_SHIM)
  add_library(wine_arm64_va_list_shim OBJECT ${PROJECT_SOURCE_DIR}/tests/windows/wine_arm64_va_list_shim.cpp)
  dorvane_warnings(wine_arm64_va_list_shim)
endif()

# Makes TARGET, a test executable, ready to run under the target's Wine.
function(dorvane_wine_test_executable target)
  if(TARGET wine_arm64_va_list_shim)
    target_link_libraries(${target} PRIVATE wine_arm64_va_list_shim)
  endif()
endfunction()
