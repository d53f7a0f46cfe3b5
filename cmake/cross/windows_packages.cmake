# The packages a Windows cross build takes from source or from header-only packages.
include(${CMAKE_CURRENT_LIST_DIR}/googletest.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/header_only_packages.cmake)
