add_vesk_benchmark(bench_project_copy SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_copy_bench.cpp LIBS vs_project)
