# Pitch estimation: milliseconds per estimate at each window length, and the
# accuracy over a tone table beside aubiopitch's yin and yinfft (benchmark-only
# reference: aubio-tools).
add_executable(bench_pitch ${CMAKE_CURRENT_LIST_DIR}/pitch_bench.cpp)
target_link_libraries(bench_pitch PRIVATE benchmark::benchmark vs_audio)
target_include_directories(bench_pitch PRIVATE ${PROJECT_SOURCE_DIR}/tests/pitch)
