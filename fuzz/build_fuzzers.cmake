# cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DCXX=clang++ -P build_fuzzers.cmake
# Configures (once) and builds the clang project of fuzz/ in BINARY_DIR.
if(NOT EXISTS ${BINARY_DIR}/build.ninja)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/fuzz -B ${BINARY_DIR} -G Ninja
            -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=None -DTRAVO_SOURCE_DIR=${SOURCE_DIR}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the fuzz targets failed")
  endif()
endif()
include(ProcessorCount)
ProcessorCount(jobs)
if(jobs EQUAL 0)
  set(jobs 4)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} -j ${jobs} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fuzz targets failed")
endif()
