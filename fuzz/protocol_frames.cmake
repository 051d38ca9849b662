add_fuzz_target(fuzz_protocol_frames SOURCES ${CMAKE_CURRENT_LIST_DIR}/protocol_frames_fuzz.cpp LIBS druvo)
