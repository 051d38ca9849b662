add_fuzz_target(fuzz_import_sect SOURCES ${CMAKE_CURRENT_LIST_DIR}/import_sect_fuzz.cpp LIBS vs_import)
