# cmake -DFUZZER=bin -DSEEDS=dir -DWORK=dir -DRUNS=n [-DMAX_SECONDS=s] [-DLOG=file] -P run_fuzzer.cmake
# Runs one fuzz target: new inputs go to WORK (a scratch corpus), the seeds
# are read from SEEDS and never written. Fails on any crash, leak, hang,
# sanitizer report or excess memory; the reproducer is left in WORK/..
if(NOT EXISTS ${FUZZER})
  message(FATAL_ERROR "${FUZZER} is not built (run the fuzz_build test or the fuzzers target)")
endif()
file(MAKE_DIRECTORY ${WORK})
get_filename_component(artifacts ${WORK} DIRECTORY)
get_filename_component(work_name ${WORK} NAME)
# Started from the folder that holds the scratch corpora of every target (a
# folder with files in it), with its own corpus named relative to it: a
# target must not depend on the folder it is started from.
file(WRITE ${artifacts}/MINDIST.DAT "a file of the folder the fuzzer starts in\n")
set(args -runs=${RUNS} -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1
    -artifact_prefix=${artifacts}/ ${work_name})
if(EXISTS ${SEEDS})
  list(APPEND args ${SEEDS})
endif()
if(MAX_SECONDS)
  list(APPEND args -max_total_time=${MAX_SECONDS})
endif()
if(LOG)
  execute_process(COMMAND ${FUZZER} ${args} WORKING_DIRECTORY ${artifacts} RESULT_VARIABLE rc
                  OUTPUT_FILE ${LOG} ERROR_FILE ${LOG})
  file(STRINGS ${LOG} summary REGEX "^(#[0-9]+.*DONE|Done|stat::)")
  foreach(line ${summary})
    message(STATUS "${line}")
  endforeach()
else()
  execute_process(COMMAND ${FUZZER} ${args} WORKING_DIRECTORY ${artifacts} RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (exit ${rc})")
endif()
