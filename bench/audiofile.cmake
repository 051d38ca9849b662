# Audio-file reading beside libsndfile (a benchmark-only dependency, installed
# by the bench mode of scripts/setup.sh) and the cost of one WAV append.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
add_vesk_benchmark(bench_audiofile SOURCES ${CMAKE_CURRENT_LIST_DIR}/audiofile_bench.cpp
                   LIBS kestor_audiofile PkgConfig::SNDFILE)
target_include_directories(bench_audiofile PRIVATE ${CMAKE_CURRENT_LIST_DIR})
