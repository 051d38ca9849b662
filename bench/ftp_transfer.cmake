add_vesk_benchmark(bench_ftp_transfer SOURCES ${CMAKE_CURRENT_LIST_DIR}/ftp_transfer_bench.cpp
                   LIBS kestor_usb kestor_filestream vesk_instrument_sim)
vesk_gui_free(bench_ftp_transfer)
