add_fuzz_target(fuzz_sim_library_decoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_library_decoder_fuzz.cpp
                LIBS vesk_instrument_sim)
