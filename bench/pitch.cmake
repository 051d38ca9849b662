# Pitch estimation: milliseconds per estimate at each window length, and the
# accuracy and time per estimate over a tone table beside aubio's yinfft in
# the same process (benchmark-only reference: libaubio-dev).
if(PkgConfig_FOUND)
  pkg_check_modules(AUBIO IMPORTED_TARGET aubio)
endif()
if(AUBIO_FOUND)
  add_executable(bench_pitch ${CMAKE_CURRENT_LIST_DIR}/pitch_bench.cpp)
  target_link_libraries(bench_pitch PRIVATE benchmark::benchmark vs_audio PkgConfig::AUBIO)
  target_include_directories(bench_pitch PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/pitch)
else()
  vesk_reference_missing(aubio libaubio-dev bench_pitch)
endif()
