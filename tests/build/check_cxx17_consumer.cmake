# A consumer that includes hostsim's headers as C++17 gets one error line,
# the one that names C++20, and nothing from inside the headers.
#   cmake -DCOMPILER=<c++> -DINCLUDE=<hostsim/include> -DWORK=<scratch folder> -P check_cxx17_consumer.cmake
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/consumer17.cpp "#include <hostsim/host.h>\nint main() { return 0; }\n")
execute_process(COMMAND ${COMPILER} -std=c++17 -fsyntax-only -I${INCLUDE} ${WORK}/consumer17.cpp
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
string(REGEX MATCHALL "error:" errors "${said}")
list(LENGTH errors count)
if(status EQUAL 0 OR NOT count EQUAL 1 OR NOT said MATCHES "hostsim needs C\\+\\+20")
  message(FATAL_ERROR "a C++17 compile of hostsim/host.h gave ${count} errors, expected the one naming C++20:\n${said}")
endif()
