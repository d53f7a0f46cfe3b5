# Writes the manual page hostsim.1 from the tool's own --help, so that every
# option, exit status and example the tool has is in it and nothing else.
#   cmake -DHOSTSIM=bin/hostsim [-DEMULATOR=...] -DVERSION=x.y.z -DSOURCE_DIR=... -DOUTPUT=hostsim.1 -P man_page.cmake
#
# The help is read as CLI11 writes it: the description, "Usage: ...", then
# blocks that open with a heading line ("Options:", "Exit status:") and hold
# "  term  text" entries (the options in groups, each a heading of its own,
# which the page makes subsections of OPTIONS); a text too long for the term's line stands on the
# next line, indented further, and a wrapped text continues on lines indented
# the same way.
#
# The page's date is SOURCE_DATE_EPOCH's when that is set (string(TIMESTAMP)
# reads it), else the commit's, so that one commit always gives one page.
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
set(in_entry OFF)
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
    set(in_entry OFF)
  elseif(line MATCHES "^([A-Za-z][A-Za-z ]*):$")
    set(group "${CMAKE_MATCH_1}")
    string(TOUPPER "${group}" heading)
    if(heading STREQUAL "POSITIONALS")
      set(heading "ARGUMENTS")
    endif()
    if(heading MATCHES "^(ARGUMENTS|OPTIONS|EXIT STATUS|EXAMPLES|ENVIRONMENT|FILES)$")
      string(APPEND sections ".SH ${heading}\n")
    else()  # a group of options, as --help groups them by what an author is doing
      string(APPEND sections ".SS ${group}\n")
    endif()
  elseif(line MATCHES "^    +([^ ].*)$" AND in_entry AND pending_term STREQUAL "")  # more of the text above
    roff(text "${CMAKE_MATCH_1}")
    string(APPEND sections "${text}\n")
  elseif(line MATCHES "^    +([^ ].*)$")  # the text of the term above
    roff(text "${CMAKE_MATCH_1}")
    string(APPEND sections ".TP\n.B ${pending_term}\n${text}\n")
    set(pending_term "")
    set(in_entry ON)
  elseif(line MATCHES "^  ([^ ]+( [^ ]+)*)  +([^ ].*)$")
    roff(term "${CMAKE_MATCH_1}")
    roff(text "${CMAKE_MATCH_3}")
    string(APPEND sections ".TP\n.B ${term}\n${text}\n")
    set(in_entry ON)
  elseif(line MATCHES "^  ([^ ].*[^ ]) *$")
    roff(pending_term "${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "hostsim --help has a line this page cannot place: '${line}'")
  endif()
endforeach()
foreach(required OPTIONS "EXIT STATUS" ENVIRONMENT FILES)
  if(NOT sections MATCHES "\\.SH ${required}\n")
    message(FATAL_ERROR "hostsim --help lacks its usage or its ${required} block")
  endif()
endforeach()
if(synopsis STREQUAL "")
  message(FATAL_ERROR "hostsim --help lacks its usage")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP date "%Y-%m-%d" UTC)
else()
  execute_process(COMMAND git log -1 --format=%cs WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_status)
  if(NOT git_status EQUAL 0 OR date STREQUAL "")
    string(TIMESTAMP date "%Y-%m-%d" UTC)
  endif()
endif()

file(WRITE ${OUTPUT} ".TH HOSTSIM 1 \"${date}\" \"hostsim ${VERSION}\" \"User Commands\"
.SH NAME
hostsim \\- load a plug-in of the host's plug-in interface as the host would
.SH SYNOPSIS
.B hostsim
${synopsis}
.SH DESCRIPTION
${description}${sections}.SH SEE ALSO
share/hostsim/hostsim.schema.json, installed with the tool, describes every field of the
.B \\-\\-json
documents. The plug-in author's guide, docs/plugin-authors.md in hostsim's sources, describes the
interface as hostsim plays it: the entry and the resolver, every host entry, the records and their
offsets, how each declared type is passed, strings, exceptions and every check line.
")
