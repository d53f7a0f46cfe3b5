# The plug-in authors' examples (examples/plugin-author, examples/gauge-plugin) against a fresh
# install of this build: installed into an empty prefix, configured with only
# that prefix, built, and its tests passed (hostsim::core and the tool); and a
# consumer on a machine without libffi is told that libffi is what it lacks.
#   cmake -DBUILD=<build folder> -DSOURCE=<source folder> -DWORK=<scratch folder> -P check_example_plugin.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
foreach(example plugin-author gauge-plugin)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/examples/${example} -B ${WORK}/${example} -G Ninja
                          -DCMAKE_PREFIX_PATH=${WORK}/prefix OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/${example} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${WORK}/${example} --output-on-failure
                  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the tests of examples/${example} failed:\n${said}")
  endif()
  string(REGEX MATCH "[0-9]+% tests passed[^\n]*" summary "${said}")
  message(STATUS "examples/${example}: ${summary}")
endforeach()

# Without libffi's pkg-config file the package says that libffi is missing.
file(WRITE ${WORK}/no-libffi/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.25)\nproject(no_libffi LANGUAGES CXX)\nfind_package(hostsim CONFIG REQUIRED)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${WORK}/no-libffi PKG_CONFIG_PATH=
                        ${CMAKE_COMMAND} -S ${WORK}/no-libffi -B ${WORK}/no-libffi/build -DCMAKE_PREFIX_PATH=${WORK}/prefix
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(status EQUAL 0 OR NOT said MATCHES "hostsim::core needs libffi")
  message(FATAL_ERROR "a consumer without libffi was not told so:\n${said}")
endif()
