add_fuzz_target(fuzz_audiofile_header SOURCES ${CMAKE_CURRENT_LIST_DIR}/audiofile_header_fuzz.cpp
                LIBS kestor_audiofile)
