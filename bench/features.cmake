add_vesk_benchmark(bench_features SOURCES ${CMAKE_CURRENT_LIST_DIR}/features_bench.cpp
                   LIBS kestor_protocolmanager kestor_features vesk_instrument_sim)
vesk_gui_free(bench_features)
