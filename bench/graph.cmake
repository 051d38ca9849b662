# The wave graph drawing a ten-minute stereo stroke into a 1920 x 400 plot:
# milliseconds per draw beside a 16.7 ms frame, and memory per pixel column.
# It needs a display (bench/run.sh starts it under xvfb-run when there is none).
add_executable(bench_graph ${CMAKE_CURRENT_LIST_DIR}/graph_bench.cpp)
target_link_libraries(bench_graph PRIVATE vs_graph)
target_include_directories(bench_graph PRIVATE ${CMAKE_CURRENT_LIST_DIR})
