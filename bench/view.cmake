# The view on the scripted sound card: a stroke setting's change to the first
# changed buffer at the output, the GUI thread's longest stall while 88 zones
# render in the background, and the GUI thread's time to open a project whose
# media is a 1.9 GB file (a sparse file, removed afterwards), beside a 16.7 ms
# display frame. It needs a display (bench/run.sh starts it under xvfb-run
# when there is none).
add_executable(bench_view ${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp)
target_link_libraries(bench_view PRIVATE vs_main vesk_audio_sim)
target_include_directories(bench_view PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
