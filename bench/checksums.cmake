add_vesk_benchmark(bench_checksums SOURCES ${CMAKE_CURRENT_LIST_DIR}/checksums_bench.cpp LIBS druvo)
