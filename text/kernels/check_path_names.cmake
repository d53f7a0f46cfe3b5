# Fails when a binary holds one of the kernel paths' names (the ROW names of
# kernel_paths.h) as a string: only tests and the benchmark use them, and
# the shipped library must not carry them.
# Usage: cmake -DBINARY=libdorvane.so -DPATHS=kernel_paths.h -P check_path_names.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${PATHS} header)
string(REGEX MATCHALL "ROW\\([a-z0-9]+,[ \t\n\\]*(X86Needs|ProcessorNeeds)" rows "${header}")
set(names "")
foreach(row IN LISTS rows)
  string(REGEX MATCH "ROW\\(([a-z0-9]+)," _ "${row}")
  list(APPEND names ${CMAKE_MATCH_1})
endforeach()
if(NOT names)
  message(FATAL_ERROR "no path rows found in ${PATHS}")
endif()
list(JOIN names "|" alternatives)
file(STRINGS ${BINARY} found LENGTH_MINIMUM 3 REGEX "^(${alternatives})$")
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${BINARY} carries the kernel path names ${found}")
endif()
message(STATUS "${BINARY}: none of the kernel path names ${names}")
