# Registering tests with their labels and the build's fixtures (the labels
# and why a preset leaves one out: tests/labels.json).
#
#   dorvane_discover_tests(TARGET [LABELS label...] [TEST_PREFIX prefix] [DISCOVERY_MODE mode]
#                          [PROPERTIES property value...]   (as gtest_discover_tests)
#                          [SHARDS count])   (under an emulator; see below)
#   dorvane_add_command_test(NAME name COMMAND command... [LABELS label...]
#                            [WORKING_DIRECTORY dir] [PROPERTIES property value...])
#
# Each test gets the labels given, those of DORVANE_FOLDER_LABELS (set it in a
# folder's CMakeLists.txt for every test of that folder and below), and
# requires the fixtures of the global property DORVANE_SUITE_FIXTURES (the
# Wine server, the sanitizer-report sweep), so a test added through these two
# calls, from any folder, needs nothing else. The global property
# DORVANE_TEST_LABELS holds the labels there are.

# Refuses a label the table tests/labels.json does not explain.
function(dorvane_check_labels)
  get_property(known GLOBAL PROPERTY DORVANE_TEST_LABELS)
  foreach(label IN LISTS ARGN)
    if(NOT label IN_LIST known)
      message(FATAL_ERROR "test label '${label}' is not one of: ${known} "
                          "(tests/labels.json explains each)")
    endif()
  endforeach()
endfunction()

# The labels of a test defined in this folder, checked.
function(dorvane_test_labels out)
  set(labels ${DORVANE_FOLDER_LABELS} ${ARGN})
  dorvane_check_labels(${labels})
  list(REMOVE_DUPLICATES labels)
  set(${out} ${labels} PARENT_SCOPE)
endfunction()

# Under an emulator an executable's cases run in a few processes (GoogleTest's
# shards; DORVANE_TEST_SHARDS, or SHARDS), not one process each: there every
# process start is a Wine or qemu start, which costs more than most cases,
# and the cases of a table share what their process has worked out once. An
# executable whose cases mostly wait on their children gets more shards, so
# that its waits overlap. Each shard is one test, named TARGET[K/N], with the
# executable's labels and a bound of DORVANE_SHARD_TIMEOUT seconds in place
# of a case's.
function(dorvane_add_test_shards target count prefix labels fixtures)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(name "${prefix}${target}[${number}/${count}]")
    add_test(NAME ${name} COMMAND ${target} --gtest_brief=1)
    set_property(TEST ${name} PROPERTY ENVIRONMENT GTEST_TOTAL_SHARDS=${count} GTEST_SHARD_INDEX=${index})
    set_property(TEST ${name} PROPERTY TIMEOUT ${DORVANE_SHARD_TIMEOUT})
    if(labels)
      set_property(TEST ${name} PROPERTY LABELS ${labels})
    endif()
    if(fixtures)
      set_property(TEST ${name} PROPERTY FIXTURES_REQUIRED ${fixtures})
    endif()
  endforeach()
endfunction()

function(dorvane_discover_tests target)
  cmake_parse_arguments(ARG "" "TEST_PREFIX;DISCOVERY_MODE;SHARDS" "LABELS;PROPERTIES" ${ARGN})
  dorvane_test_labels(labels ${ARG_LABELS})
  get_property(fixtures GLOBAL PROPERTY DORVANE_SUITE_FIXTURES)
  if(DORVANE_TEST_SHARDS)
    if(NOT ARG_SHARDS)
      set(ARG_SHARDS ${DORVANE_TEST_SHARDS})
    endif()
    dorvane_add_test_shards(${target} ${ARG_SHARDS} "${ARG_TEST_PREFIX}" "${labels}" "${fixtures}")
    return()
  endif()
  set(options "")
  foreach(option TEST_PREFIX DISCOVERY_MODE PROPERTIES)
    if(DEFINED ARG_${option})
      list(APPEND options ${option} ${ARG_${option}})
    endif()
  endforeach()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT ${DORVANE_TEST_DISCOVERY_TIMEOUT} ${options})
  # Discovered tests exist only once ctest has listed them, so their labels
  # and fixtures go into a file that ctest reads after the listing's own.
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  # (ctest's own set_tests_properties, where a quoted value may be a list).
  set(properties "")
  if(labels)
    string(APPEND properties " LABELS \"${labels}\"")
  endif()
  if(fixtures)
    string(APPEND properties " FIXTURES_REQUIRED \"${fixtures}\"")
  endif()
  if(NOT properties)
    return()
  endif()
  file(WRITE ${file} "foreach(test IN LISTS ${target}_TESTS)\n"
                     "  set_tests_properties(\"\${test}\" PROPERTIES${properties})\n"
                     "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

function(dorvane_add_command_test)
  cmake_parse_arguments(ARG "" "NAME;WORKING_DIRECTORY" "COMMAND;LABELS;PROPERTIES" ${ARGN})
  if(ARG_WORKING_DIRECTORY)
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_COMMAND} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  else()
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_COMMAND})
  endif()
  dorvane_test_labels(labels ${ARG_LABELS})
  if(labels)
    set_property(TEST ${ARG_NAME} APPEND PROPERTY LABELS ${labels})
  endif()
  get_property(fixtures GLOBAL PROPERTY DORVANE_SUITE_FIXTURES)
  if(fixtures)
    set_property(TEST ${ARG_NAME} APPEND PROPERTY FIXTURES_REQUIRED ${fixtures})
  endif()
  if(ARG_PROPERTIES)
    set_tests_properties(${ARG_NAME} PROPERTIES ${ARG_PROPERTIES})
  endif()
endfunction()
