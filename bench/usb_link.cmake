add_vesk_benchmark(bench_usb_link SOURCES ${CMAKE_CURRENT_LIST_DIR}/usb_link_bench.cpp LIBS kestor_usb vesk_instrument_sim)
vesk_gui_free(bench_usb_link)
