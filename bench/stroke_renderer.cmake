# The background stroke renderer: milliseconds per tick of 16384 frames beside
# the tick interval of 25 ms.
add_executable(bench_stroke_renderer ${CMAKE_CURRENT_LIST_DIR}/stroke_renderer_bench.cpp)
target_link_libraries(bench_stroke_renderer PRIVATE benchmark::benchmark vs_audio)
