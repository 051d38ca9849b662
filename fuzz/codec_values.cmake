add_fuzz_target(fuzz_codec_values SOURCES ${CMAKE_CURRENT_LIST_DIR}/codec_values_fuzz.cpp LIBS kestor_codec)
