# The playback element and the stroke cross-fader: nanoseconds per output
# frame and per cent of one core at 48 kHz, with and without a cross-fade.
add_vesk_benchmark(bench_playback SOURCES ${CMAKE_CURRENT_LIST_DIR}/playback_bench.cpp LIBS vs_audio)
target_include_directories(bench_playback PRIVATE ${CMAKE_CURRENT_LIST_DIR})
