add_fuzz_target(fuzz_codec_library SOURCES ${CMAKE_CURRENT_LIST_DIR}/codec_library_fuzz.cpp LIBS kestor_codec)
