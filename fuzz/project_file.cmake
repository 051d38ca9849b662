add_fuzz_target(fuzz_project_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/project_file_fuzz.cpp LIBS vs_project)
