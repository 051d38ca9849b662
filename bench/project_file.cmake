add_vesk_benchmark(bench_project_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_file_bench.cpp LIBS vs_project)

# A single load in a fresh process, driven by bench/project_load.sh.
add_executable(project_load_once ${CMAKE_CURRENT_LIST_DIR}/project_load_once.cpp)
target_link_libraries(project_load_once PRIVATE vs_project)
