# Import of a folder of 88 one-second stereo 48 kHz/24-bit files: files per
# second and times real time, by file names and by estimated pitch, with the
# shares of the sample detection and the pitch estimation.
add_vesk_benchmark(bench_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp LIBS vs_import)
target_include_directories(bench_import PRIVATE ${PROJECT_SOURCE_DIR}/tests/pitch ${PROJECT_SOURCE_DIR}/tests/audiofile
                                                ${PROJECT_SOURCE_DIR}/tests/import)
