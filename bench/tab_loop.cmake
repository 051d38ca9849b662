# The loop page in the view on two 20 s stereo samples with the seam view on:
# a loop-length slider step (sync, both graphs), the focus moved to the other
# sample and a repaint, beside the 16.7 ms of one frame at 60 Hz. Needs a
# display (run.sh gives it a virtual one when there is none).
add_executable(bench_tab_loop ${CMAKE_CURRENT_LIST_DIR}/tab_loop_bench.cpp)
target_link_libraries(bench_tab_loop PRIVATE vs_main vesk_audio_sim)
target_include_directories(bench_tab_loop PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
