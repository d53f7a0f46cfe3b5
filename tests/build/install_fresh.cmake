# Installs a build into a fresh prefix inside an emptied work folder, so
# nothing of an earlier install, nor an earlier consumer build, stays.
#   cmake -DBUILD=dir -DWORK=dir -DPREFIX=dir-inside-WORK -P install_fresh.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE status OUTPUT_QUIET)
if(status)
  message(FATAL_ERROR "cmake --install ${BUILD} failed (${status})")
endif()
