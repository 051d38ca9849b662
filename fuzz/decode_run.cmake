add_fuzz_target(fuzz_decode_run SOURCES ${CMAKE_CURRENT_LIST_DIR}/decode_run_fuzz.cpp LIBS kestor_coderun)
