# hostsim --json of this target's own plug-in, over listings, a matrix, a lint,
# calls with text outside ASCII, traced calls that raise, a plug-in file on a
# path outside ASCII and arguments that are no finite number, gives on every
# target the documents that Linux x86-64 gives, apart from the plug-in's path:
# each document, with the path and the file name replaced, hashes to the value
# in same_answers.txt. For the cases whose name ends in "-refused" the hash
# takes in hostsim's line on standard error too.
#   cmake -DHOSTSIM=... [-DEMULATOR=...] -DPLUGIN=... -DEXPECTED=same_answers.txt -DOUTPUT=FOLDER
#         [-DCASES=REGEX] [-DUPDATE=ON] -P same_answers.cmake
# CASES runs only the cases whose name it matches (the suite runs them in
# parts, side by side).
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
  "traced-raising-call|--trace|--call|NSCalendarZVK.dateFromComponents(nil)"
  "traced-raising-call-old-host|--trace|--host-version|2011.0|--call|NSCalendarZVK.dateFromComponents(nil)"
  "traced-raising-constructor|--trace|--call|NSTimeZoneZVK.Constructor#2(\"é\")|--handle|2"
  "plugin-path-outside-ascii|--call|NSTimeZoneZVK.timeZoneWithName(\"UTC\")"
  "nan-refused|--call|NSTimeZoneZVK.timeZoneForSecondsFromGMT(nan)"
  "negative-nan-refused|--call|NSTimeZoneZVK.timeZoneForSecondsFromGMT(-nan)"
  "infinity-refused|--call|NSTimeZoneZVK.timeZoneForSecondsFromGMT(inf)"
  "negative-infinity-refused|--call|NSTimeZoneZVK.timeZoneForSecondsFromGMT(-inf)"
)

get_filename_component(plugin_name "${PLUGIN}" NAME)
file(MAKE_DIRECTORY "${OUTPUT}")
# The plug-in once more, in a folder whose name is outside ASCII (and has a space).
set(plugin_outside_ascii "${OUTPUT}/spécial ünï 日本/${plugin_name}")
file(COPY "${PLUGIN}" DESTINATION "${OUTPUT}/spécial ünï 日本")
set(hashes "")
set(failures "")
set(ran 0)
if(EXISTS "${EXPECTED}")
  file(STRINGS "${EXPECTED}" expected_lines ENCODING UTF-8 REGEX "^[a-z-]+ [0-9a-f]+$")
endif()
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" arguments "${case}")
  list(POP_FRONT arguments name)
  if(DEFINED CASES AND NOT name MATCHES "${CASES}")
    continue()
  endif()
  math(EXPR ran "${ran} + 1")
  set(plugin "${PLUGIN}")
  if(name STREQUAL "plugin-path-outside-ascii")
    set(plugin "${plugin_outside_ascii}")
  endif()
  execute_process(COMMAND ${EMULATOR} "${HOSTSIM}" --json ${arguments} "${plugin}"
                  OUTPUT_VARIABLE document ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(name MATCHES "-refused$")
    # hostsim's own line only: an emulator's wrapper may write lines of its own.
    string(REGEX MATCHALL "hostsim: [^\n]*\n" lines "${errors}")
    string(APPEND document ${lines})
  endif()
  string(REPLACE "${plugin}" "PLUGIN" document "${document}")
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

if(ran EQUAL 0)
  message(FATAL_ERROR "no case matches ${CASES}")
elseif(UPDATE AND DEFINED CASES)
  message(FATAL_ERROR "UPDATE writes every case's hash: give no CASES")
elseif(UPDATE)
  file(WRITE "${EXPECTED}" "${hashes}")
  message(STATUS "wrote ${EXPECTED}")
elseif(failures)
  message(FATAL_ERROR "not the documents of Linux x86-64:\n${failures}")
endif()
