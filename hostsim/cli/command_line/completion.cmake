# Writes one shell completion script of hostsim from the tool itself.
#   cmake -DHOSTSIM=bin/hostsim [-DEMULATOR=...] -DSHELL=bash|zsh -DOUTPUT=file -P completion.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${EMULATOR} ${HOSTSIM} --completion ${SHELL}
                OUTPUT_VARIABLE script RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR script STREQUAL "")
  message(FATAL_ERROR "${HOSTSIM} --completion ${SHELL} exited with ${status}")
endif()
file(WRITE ${OUTPUT} "${script}")
