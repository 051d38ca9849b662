add_vesk_benchmark(bench_project_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_file_bench.cpp LIBS vs_project)
