# The sanitizer-report sweep around a sanitized build's tests: the report
# files are wherever log_path in ASAN_OPTIONS, UBSAN_OPTIONS and TSAN_OPTIONS
# sends them (the test preset sets it), with the reporting process's id
# appended.
#   cmake -P sanitizer_reports.cmake clear   removes the reports of an earlier run
#   cmake -P sanitizer_reports.cmake check   fails, showing them, if any report was written
cmake_policy(VERSION 3.25)
set(action ${CMAKE_ARGV3})
set(reports "")
foreach(variable ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS)
  if("$ENV{${variable}}" MATCHES "(^|:)log_path=([^:]+)")
    file(GLOB found "${CMAKE_MATCH_2}*")
    list(APPEND reports ${found})
  endif()
endforeach()
list(REMOVE_DUPLICATES reports)

if(action STREQUAL "clear")
  if(reports)
    file(REMOVE ${reports})
  endif()
elseif(action STREQUAL "check")
  foreach(report IN LISTS reports)
    file(READ "${report}" text)
    message("== ${report}\n${text}")
  endforeach()
  list(LENGTH reports count)
  if(count GREATER 0)
    message(FATAL_ERROR "${count} sanitizer reports in this run")
  endif()
else()
  message(FATAL_ERROR "usage: cmake -P sanitizer_reports.cmake clear|check")
endif()
