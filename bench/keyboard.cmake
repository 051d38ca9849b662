# The drawn keyboard: redraw of an 88-key keyboard with 88 zones, redraw of
# the map view, and the hit testing of one mouse move, each beside the
# 16.7 ms of one frame at 60 Hz. Needs a display (run.sh gives it a virtual
# one when there is none).
add_vesk_benchmark(bench_keyboard SOURCES ${CMAKE_CURRENT_LIST_DIR}/keyboard_bench.cpp
  LIBS vs_keyboard vs_import vs_audio)
target_include_directories(bench_keyboard PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
