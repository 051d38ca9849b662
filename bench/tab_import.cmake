# The import page in the view over the largest project the import allows
# (1472 files, one 60 s recording cut into 92 samples): opening that file,
# one of its samples changed, the list refilled and sorted, the graph
# repainted, beside a 16.7 ms display frame. It needs a display
# (bench/run.sh starts it under xvfb-run when there is none).
add_executable(bench_tab_import ${CMAKE_CURRENT_LIST_DIR}/tab_import_bench.cpp)
target_link_libraries(bench_tab_import PRIVATE vs_main vesk_audio_sim)
target_include_directories(bench_tab_import PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/support
                           ${PROJECT_SOURCE_DIR}/src)
