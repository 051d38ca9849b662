add_vesk_benchmark(bench_protocolmanager SOURCES ${CMAKE_CURRENT_LIST_DIR}/protocolmanager_bench.cpp
                   LIBS kestor_protocolmanager vesk_instrument_sim)
vesk_gui_free(bench_protocolmanager)
