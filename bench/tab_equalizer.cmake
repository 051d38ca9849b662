# The equaliser page's frequency response: a redraw of the graph with every
# zone and global filter switched on, beside the 16.7 ms of one frame at
# 60 Hz. Needs a display (run.sh gives it a virtual one when there is none).
add_vesk_benchmark(bench_tab_equalizer SOURCES ${CMAKE_CURRENT_LIST_DIR}/tab_equalizer_bench.cpp
  LIBS vs_tab vs_audio)
target_include_directories(bench_tab_equalizer PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
