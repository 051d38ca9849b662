add_fuzz_target(fuzz_ftp_messages SOURCES ${CMAKE_CURRENT_LIST_DIR}/ftp_messages_fuzz.cpp LIBS druvo)
