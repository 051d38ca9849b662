add_fuzz_target(fuzz_utf8 SOURCES ${CMAKE_CURRENT_LIST_DIR}/utf8_fuzz.cpp LIBS kestor_base)
