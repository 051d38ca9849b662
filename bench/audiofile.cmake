# Audio-file reading beside libsndfile (a benchmark-only dependency) and the
# cost of one WAV append.
if(PkgConfig_FOUND)
  pkg_check_modules(SNDFILE IMPORTED_TARGET sndfile)
endif()
if(SNDFILE_FOUND)
  add_vesk_benchmark(bench_audiofile SOURCES ${CMAKE_CURRENT_LIST_DIR}/audiofile_bench.cpp
                     LIBS kestor_audiofile PkgConfig::SNDFILE)
  target_include_directories(bench_audiofile PRIVATE ${CMAKE_CURRENT_LIST_DIR})
else()
  vesk_reference_missing(libsndfile libsndfile1-dev bench_audiofile)
endif()
