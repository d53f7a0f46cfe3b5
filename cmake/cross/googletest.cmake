# Provides GTest::gtest and GTest::gtest_main from Debian's GoogleTest sources in a cross build.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
# SYSTEM: the project's warnings stay off GoogleTest's headers, as with the package.
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# find_package(GTest) takes a config in the redirect directory before any search,
# so the targets above answer it.
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake
     "# The GTest targets come from the source build above.\n")
