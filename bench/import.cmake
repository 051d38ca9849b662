# Import engine: the folder of 88 one-second stereo 48 kHz 24-bit files, its
# sample detection passes (and every further import_*_bench.cpp: the whole
# import job), in files per second and times real time.
file(GLOB _import_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/import_*bench.cpp)
add_executable(bench_import ${_import_bench_sources})
target_link_libraries(bench_import PRIVATE benchmark::benchmark_main vs_import)
target_include_directories(bench_import PRIVATE ${PROJECT_SOURCE_DIR}/tests/import ${PROJECT_SOURCE_DIR}/tests)
