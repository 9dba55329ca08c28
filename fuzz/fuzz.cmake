# Fuzz targets of the readers of outside input (fuzz/fuzz_*.cpp).
#
# They need clang's libFuzzer, so they are a separate project (fuzz/CMakeLists.txt)
# configured and built with clang++ in <build>/fuzz by the test fixture
# `fuzz_build` (or by the target `fuzzers`). Each target then has a short CTest
# run over its seed corpus fuzz/corpus/<target>/: a few thousand inputs.
# The long run is the target `fuzz-long` (FUZZ_RUNS inputs per target).
find_program(TRAVO_CLANGXX NAMES clang++ clang++-14)
if(NOT TRAVO_CLANGXX)
  message(STATUS "clang++ not found: no fuzz targets (scripts/bootstrap installs it)")
  return()
endif()

set(TRAVO_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
set(TRAVO_FUZZ_SHORT_RUNS 4000 CACHE STRING "inputs per fuzz target in the test suite")
set(TRAVO_FUZZ_LONG_RUNS 1000000 CACHE STRING "inputs per fuzz target in fuzz-long")

set(fuzz_build_cmd ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBINARY_DIR=${TRAVO_FUZZ_DIR}
    -DCXX=${TRAVO_CLANGXX} -P ${CMAKE_SOURCE_DIR}/fuzz/build_fuzzers.cmake)
add_custom_target(fuzzers COMMAND ${fuzz_build_cmd} USES_TERMINAL
                  COMMENT "Building the fuzz targets with clang")

file(GLOB fuzz_target_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/fuzz_*.cpp)
add_test(NAME fuzz_build COMMAND ${fuzz_build_cmd})
set_tests_properties(fuzz_build PROPERTIES FIXTURES_SETUP fuzzers TIMEOUT 900)

foreach(src ${fuzz_target_srcs})
  get_filename_component(name ${src} NAME_WE)
  string(REGEX REPLACE "^fuzz_" "" short ${name})
  set(seeds ${CMAKE_SOURCE_DIR}/fuzz/corpus/${short})
  set(script ${CMAKE_SOURCE_DIR}/fuzz/run_fuzzer.cmake)
  add_test(NAME fuzz_${short}
           COMMAND ${CMAKE_COMMAND} -DFUZZER=${TRAVO_FUZZ_DIR}/${name} -DSEEDS=${seeds}
                   -DWORK=${TRAVO_FUZZ_DIR}/work/${short} -DRUNS=${TRAVO_FUZZ_SHORT_RUNS}
                   -DMAX_SECONDS=60 -P ${script})
  set_tests_properties(fuzz_${short} PROPERTIES FIXTURES_REQUIRED fuzzers TIMEOUT 300)
  # One target per reader, so `cmake --build . --target fuzz-long -j N` runs N at once.
  add_custom_target(fuzz-long-${short}
      COMMAND ${CMAKE_COMMAND} -DFUZZER=${TRAVO_FUZZ_DIR}/${name} -DSEEDS=${seeds}
              -DWORK=${TRAVO_FUZZ_DIR}/long/${short} -DRUNS=${TRAVO_FUZZ_LONG_RUNS}
              -DLOG=${TRAVO_FUZZ_DIR}/long/${short}.log -P ${script}
      COMMENT "Fuzzing ${short} with ${TRAVO_FUZZ_LONG_RUNS} inputs")
  add_dependencies(fuzz-long-${short} fuzzers)
  list(APPEND fuzz_long_targets fuzz-long-${short})
endforeach()
add_custom_target(fuzz-long)
if(fuzz_long_targets)
  add_dependencies(fuzz-long ${fuzz_long_targets})
endif()
