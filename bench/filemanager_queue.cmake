add_vesk_benchmark(bench_filemanager_queue SOURCES ${CMAKE_CURRENT_LIST_DIR}/filemanager_queue_bench.cpp
                   LIBS kestor_filemanager vesk_instrument_sim)
vesk_gui_free(bench_filemanager_queue)
