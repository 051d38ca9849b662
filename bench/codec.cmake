add_vesk_benchmark(bench_codec SOURCES ${CMAKE_CURRENT_LIST_DIR}/codec_bench.cpp LIBS kestor_codec)
target_include_directories(bench_codec PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/codec)
# Not a bench_* executable: compare_flac.sh runs it.
add_executable(codec_compare ${CMAKE_CURRENT_LIST_DIR}/codec_compare.cpp)
target_include_directories(codec_compare PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/codec)
target_link_libraries(codec_compare PRIVATE kestor_codec)
