# hostsim --json of this target's own plug-in, over listings, a matrix, a lint
# and calls with text outside ASCII, gives on every target the documents that
# Linux x86-64 gives, apart from the plug-in's path: each document, with the
# path and the file name replaced, hashes to the value in same_answers.txt.
#   cmake -DHOSTSIM=... [-DEMULATOR=...] -DPLUGIN=... -DEXPECTED=same_answers.txt -DOUTPUT=FOLDER
#         [-DUPDATE=ON] -P same_answers.cmake
# UPDATE (on Linux x86-64 only) writes same_answers.txt anew. Each document is
# kept in OUTPUT, for a diff against the one Linux writes there.
cmake_minimum_required(VERSION 3.20)

# A case: its name, then its arguments, each after a "|".
set(cases
  "listing"
  "old-built-application|--host-version|2019.01|--runtime"
  "missing-entry|--host-version|none|--missing|RegisterPluginVersion"
  "matrix|--matrix|--env|HOSTSIM_NOTE=Zürich, 日本"
  "lint|--lint|--known-type|NSLocaleZVK"
  "calls-outside-ascii|--call|NSTimeZoneZVK.timeZoneWithName(\"Europe/Zürich\")|--call|NSCalendarZVK.calendarWithIdentifier(\"日本暦 Ελλάδα\")|--call|NSCalendarZVK.dateFromComponents(nil)"
)

get_filename_component(plugin_name "${PLUGIN}" NAME)
file(MAKE_DIRECTORY "${OUTPUT}")
set(hashes "")
set(failures "")
if(EXISTS "${EXPECTED}")
  file(STRINGS "${EXPECTED}" expected_lines ENCODING UTF-8 REGEX "^[a-z-]+ [0-9a-f]+$")
endif()
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" arguments "${case}")
  list(POP_FRONT arguments name)
  execute_process(COMMAND ${EMULATOR} "${HOSTSIM}" --json ${arguments} "${PLUGIN}"
                  OUTPUT_VARIABLE document ERROR_VARIABLE errors RESULT_VARIABLE status)
  string(REPLACE "${PLUGIN}" "PLUGIN" document "${document}")
  string(REPLACE "${plugin_name}" "PLUGIN_FILE" document "${document}")
  file(WRITE "${OUTPUT}/${name}.json" "${document}")
  string(SHA256 hash "status ${status}\n${document}")
  string(APPEND hashes "${name} ${hash}\n")
  set(want "")
  foreach(line IN LISTS expected_lines)
    if(line MATCHES "^${name} (.*)$")
      set(want "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT hash STREQUAL want)
    string(APPEND failures "  ${name}: exit status ${status}, ${errors}document ${OUTPUT}/${name}.json differs\n")
  endif()
endforeach()

if(UPDATE)
  file(WRITE "${EXPECTED}" "${hashes}")
  message(STATUS "wrote ${EXPECTED}")
elseif(failures)
  message(FATAL_ERROR "not the documents of Linux x86-64:\n${failures}")
endif()
