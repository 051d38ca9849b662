add_fuzz_target(fuzz_codec_blocks SOURCES ${CMAKE_CURRENT_LIST_DIR}/codec_blocks_fuzz.cpp LIBS kestor_codec)
add_fuzz_target(fuzz_codec_sections SOURCES ${CMAKE_CURRENT_LIST_DIR}/codec_sections_fuzz.cpp LIBS kestor_codec)
