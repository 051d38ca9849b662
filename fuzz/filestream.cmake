add_fuzz_target(fuzz_cbin_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/cbin_reader_fuzz.cpp LIBS kestor_filestream)
add_fuzz_target(fuzz_cvbp_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/cvbp_reader_fuzz.cpp LIBS kestor_filestream)
