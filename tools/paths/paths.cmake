# The path viewer travo-paths: ground paths of the *.OCC files on the world map.
add_library(travo_paths_viewer STATIC ${CMAKE_SOURCE_DIR}/tools/paths/path_file.cpp
                                      ${CMAKE_SOURCE_DIR}/tools/paths/path_map.cpp)
target_include_directories(travo_paths_viewer PUBLIC ${CMAKE_SOURCE_DIR}/tools/paths)
target_link_libraries(travo_paths_viewer PUBLIC travo_search)

add_executable(travo-paths ${CMAKE_SOURCE_DIR}/tools/paths/main.cpp)
target_link_libraries(travo-paths PRIVATE travo_paths_viewer PkgConfig::SDL2)

add_executable(test_paths_viewer ${CMAKE_SOURCE_DIR}/tools/paths/paths_test.cpp)
target_include_directories(test_paths_viewer PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(test_paths_viewer PRIVATE travo_paths_viewer GTest::gtest_main)
target_compile_definitions(test_paths_viewer PRIVATE TRAVO_PATHS_BIN="$<TARGET_FILE:travo-paths>")
add_dependencies(test_paths_viewer travo-paths)
add_test(NAME paths_viewer COMMAND test_paths_viewer WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(paths_viewer PROPERTIES TIMEOUT 600)

# The end-to-end eclipse search draws its paths with the viewer.
if(TARGET e2e_search_eclipse_years)
  add_dependencies(e2e_search_eclipse_years travo-paths)
endif()
