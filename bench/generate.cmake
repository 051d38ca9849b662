# Not a bench_* executable: compare_generate.sh runs it (it also runs flac).
add_executable(generate_compare ${CMAKE_CURRENT_LIST_DIR}/generate_compare.cpp)
target_link_libraries(generate_compare PRIVATE kestor_coderun)
vesk_gui_free(generate_compare)
