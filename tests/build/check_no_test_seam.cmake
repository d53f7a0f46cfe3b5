# Checks that built binaries of the plug-in carry nothing of the test seam
# (tests/seam/): no symbol, name or string of it, in the code, the symbol
# tables or the debug information.
#   cmake -DBINARIES="a.so;b.dll" -P check_no_test_seam.cmake
# A binary named here that does not exist fails the check.
set(seam_names "test_seam|ForTesting|DebugLineSink|GlobalBlockGate|GlobalBlocksOutstanding|UnbindAllHostEntries")

if(NOT BINARIES)
  message(FATAL_ERROR "no binaries to check")
endif()
foreach(binary IN LISTS BINARIES)
  if(NOT EXISTS "${binary}")
    message(FATAL_ERROR "${binary} does not exist; build it before checking it")
  endif()
  file(STRINGS "${binary}" found REGEX "${seam_names}")
  if(found)
    list(GET found 0 first)
    list(LENGTH found count)
    message(FATAL_ERROR "${binary} holds ${count} texts of the test seam, the first: ${first}")
  endif()
  message(STATUS "${binary}: nothing of the test seam")
endforeach()
