# The plug-in author's example (examples/plugin-author) against a fresh
# install of this build: installed into an empty prefix, configured with only
# that prefix, built, and its tests passed (hostsim::core and the tool).
#   cmake -DBUILD=<build folder> -DSOURCE=<source folder> -DWORK=<scratch folder> -P check_example_plugin.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/examples/plugin-author -B ${WORK}/example -G Ninja
                        -DCMAKE_PREFIX_PATH=${WORK}/prefix OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/example OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK}/example --output-on-failure
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the example's tests failed:\n${said}")
endif()
string(REGEX MATCH "[0-9]+% tests passed[^\n]*" summary "${said}")
message(STATUS "example plug-in: ${summary}")
