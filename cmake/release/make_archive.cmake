# Packs one build's release archive: installs the plug-in, hostsim and its
# package into a stage, adds the README, LICENSE and the third-party notices
# read from the link maps, then writes the archive the same way every time
# (pack.py) with its .sha256 beside it.
#   cmake -DSETTINGS=<build>/release/archive-settings.cmake -DOUT=<folder> [-DEPOCH=<seconds>] -P make_archive.cmake
# EPOCH (default: SOURCE_DATE_EPOCH, else the time of the source's last
# commit, else 0) stamps every member, so a release workflow run by hand packs
# the same bytes as ./run.sh release.
include(${SETTINGS})
if(NOT DEFINED EPOCH)
  set(EPOCH "$ENV{SOURCE_DATE_EPOCH}")
endif()
if(EPOCH STREQUAL "")
  find_program(GIT NAMES git)
  if(GIT)
    execute_process(COMMAND ${GIT} -C ${SOURCE} log -1 --format=%ct OUTPUT_VARIABLE EPOCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      set(EPOCH "")
    endif()
  endif()
endif()
if(EPOCH STREQUAL "")
  set(EPOCH 0)
endif()
# GNU strip writes a time into each PE file it strips: the member time, as
# binutils reads it from SOURCE_DATE_EPOCH.
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
find_program(PYTHON NAMES python3 REQUIRED)
set(stage ${BUILD}/release/stage/${NAME})
file(REMOVE_RECURSE ${BUILD}/release/stage)
foreach(component plugin hostsim development)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${stage} --component ${component} --strip
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(COPY_FILE ${BUILD}/release/README.md ${stage}/README.md)
file(COPY_FILE ${SOURCE}/LICENSE ${stage}/LICENSE)
set(maps "")
foreach(binary IN LISTS BINARIES)
  string(REPLACE "=" ";" pair "${binary}")
  list(GET pair 0 installed)
  list(GET pair 1 target)
  set(map ${BUILD}/link-maps/${target}.map)
  if(EXISTS ${BUILD}/link-maps/${target}.libraries.map)
    string(APPEND map ",${BUILD}/link-maps/${target}.libraries.map")
  endif()
  list(APPEND maps "${installed}=${map}")
endforeach()
execute_process(COMMAND ${PYTHON} ${SOURCE}/cmake/release/notices.py ${stage}/THIRD-PARTY-NOTICES.txt ${BUILD} ${maps}
                COMMAND_ERROR_IS_FATAL ANY)
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${PYTHON} ${SOURCE}/cmake/release/pack.py ${stage} ${OUT}/${NAME}.${EXTENSION} ${EPOCH}
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${BUILD}/release/stage)
message(STATUS "${OUT}/${NAME}.${EXTENSION}")
