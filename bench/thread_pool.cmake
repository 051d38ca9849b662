add_vesk_benchmark(bench_thread_pool SOURCES ${CMAKE_CURRENT_LIST_DIR}/thread_pool_bench.cpp LIBS kestor_base)
vesk_gui_free(bench_thread_pool)
