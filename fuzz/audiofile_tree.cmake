add_fuzz_target(fuzz_audiofile_tree SOURCES ${CMAKE_CURRENT_LIST_DIR}/audiofile_tree_fuzz.cpp
                LIBS kestor_audiofile)
