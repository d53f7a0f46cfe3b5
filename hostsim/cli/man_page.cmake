# Writes the manual page hostsim.1 from the tool's own --help, so that every
# option, exit status and example the tool has is in it and nothing else.
#   cmake -DHOSTSIM=bin/hostsim [-DEMULATOR=...] -DVERSION=x.y.z -DOUTPUT=hostsim.1 -P man_page.cmake
#
# The help is read as CLI11 writes it: the description, "Usage: ...", then
# blocks that open with a heading line ("Options:", "Exit status:") and hold
# "  term  text" entries; a text too long for the term's line stands on the
# next line, indented further.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${EMULATOR} ${HOSTSIM} --help
                OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${HOSTSIM} --help exited with ${status}")
endif()

# Text as roff reads it: backslashes and dashes escaped, no line opening with
# a control character.
function(roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" lines "${help}")

set(description "")
set(synopsis "")
set(sections "")
set(in_blocks OFF)
set(pending_term "")
foreach(line IN LISTS lines)
  if(NOT in_blocks)
    if(line MATCHES "^Usage: hostsim (.*)$")
      roff(synopsis "${CMAKE_MATCH_1}")
      set(in_blocks ON)
    elseif(NOT line STREQUAL "")
      roff(text "${line}")
      string(APPEND description "${text}\n")
    endif()
  elseif(line STREQUAL "")
    set(pending_term "")
  elseif(line MATCHES "^([A-Za-z][A-Za-z ]*):$")
    string(TOUPPER "${CMAKE_MATCH_1}" heading)
    if(heading STREQUAL "POSITIONALS")
      set(heading "ARGUMENTS")
    endif()
    string(APPEND sections ".SH ${heading}\n")
  elseif(line MATCHES "^    +([^ ].*)$")  # the text of the term above
    roff(text "${CMAKE_MATCH_1}")
    string(APPEND sections ".TP\n.B ${pending_term}\n${text}\n")
    set(pending_term "")
  elseif(line MATCHES "^  ([^ ]+( [^ ]+)*)  +([^ ].*)$")
    roff(term "${CMAKE_MATCH_1}")
    roff(text "${CMAKE_MATCH_3}")
    string(APPEND sections ".TP\n.B ${term}\n${text}\n")
  elseif(line MATCHES "^  ([^ ].*[^ ]) *$")
    roff(pending_term "${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "hostsim --help has a line this page cannot place: '${line}'")
  endif()
endforeach()
if(synopsis STREQUAL "" OR NOT sections MATCHES "\\.SH OPTIONS" OR NOT sections MATCHES "\\.SH EXIT STATUS")
  message(FATAL_ERROR "hostsim --help lacks its usage, options or exit statuses")
endif()

file(WRITE ${OUTPUT} ".TH HOSTSIM 1 \"\" \"hostsim ${VERSION}\" \"User Commands\"
.SH NAME
hostsim \\- load a plug-in of the host's plug-in interface as the host would
.SH SYNOPSIS
.B hostsim
${synopsis}
.SH DESCRIPTION
${description}${sections}.SH SEE ALSO
share/hostsim/hostsim.schema.json, installed with the tool, describes every field of the
.B \\-\\-json
documents.
")
