# One fuzzer's bounded run: its seeds copied into a working corpus that grows
# from run to run, the findings and log in the working folder.
#   cmake -DFUZZER=exe -DSEEDS=dir -DWORK=dir -DSECONDS=n -P run_fuzzer.cmake
if(DEFINED ENV{FUZZ_SECONDS})
  set(SECONDS $ENV{FUZZ_SECONDS})
endif()
file(MAKE_DIRECTORY ${WORK}/corpus)
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${WORK}/corpus)
set(log ${WORK}/fuzz.log)
execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -print_final_stats=1 -rss_limit_mb=2048
                        -artifact_prefix=${WORK}/ ${WORK}/corpus
                OUTPUT_FILE ${log} ERROR_FILE ${log} RESULT_VARIABLE status)
file(STRINGS ${log} lines)
if(NOT status EQUAL 0)
  list(LENGTH lines count)
  math(EXPR first "${count} - 60")
  if(first LESS 0)
    set(first 0)
  endif()
  list(SUBLIST lines ${first} -1 tail)
  list(JOIN tail "\n" tail)
  message(FATAL_ERROR "${tail}\nfuzzer ${FUZZER} failed (${status}); its findings are in ${WORK}")
endif()
list(FILTER lines INCLUDE REGEX "^stat::number_of_executed_units")
file(GLOB corpus ${WORK}/corpus/*)
list(LENGTH corpus inputs)
message(STATUS "${FUZZER}: ${lines}; corpus ${inputs} inputs")
