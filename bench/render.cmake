# The render chain and its resampler beside libsoxr and libsamplerate
# (benchmark-only references: libsoxr-dev, libsamplerate0-dev).
find_library(SOXR_LIBRARY soxr)
find_library(SAMPLERATE_LIBRARY samplerate)
if(SOXR_LIBRARY AND SAMPLERATE_LIBRARY)
  # Its own main: the benchmarks first, then the comparison table.
  add_executable(bench_render ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp)
  target_link_libraries(bench_render PRIVATE benchmark::benchmark vs_audio ${SOXR_LIBRARY} ${SAMPLERATE_LIBRARY})
  target_include_directories(bench_render PRIVATE ${CMAKE_CURRENT_LIST_DIR})
else()
  vesk_reference_missing("libsoxr or libsamplerate" "libsoxr-dev, libsamplerate0-dev" bench_render)
endif()
