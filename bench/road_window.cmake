# The main road for 88 recordings through the real window (the simple page's
# buttons, the main frame, the view, the encode page and the transfer to a
# simulated instrument), stage by stage beside the same road without the
# window (bench_road's stages), in one process. The window's steps are the
# road test's (tests/gui_road). Needs a display (run.sh gives it a virtual one).
add_executable(bench_road_window ${CMAKE_CURRENT_LIST_DIR}/road_window_bench.cpp
               ${PROJECT_SOURCE_DIR}/tests/gui_road/window_road.cpp
               ${PROJECT_SOURCE_DIR}/tests/main/frame_hosts.cpp
               ${PROJECT_SOURCE_DIR}/tests/tab_simple/page_input.cpp
               ${PROJECT_SOURCE_DIR}/tests/support/test_support.cpp
               ${PROJECT_SOURCE_DIR}/tests/integration/road.cpp)
target_link_libraries(bench_road_window PRIVATE vs_main vs_import kestor_coderun kestor_usb kestor_filestream
                      vesk_audio_sim vesk_instrument_sim)
target_include_directories(bench_road_window PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/support
                           ${PROJECT_SOURCE_DIR}/tests/gui_road ${PROJECT_SOURCE_DIR}/tests/main
                           ${PROJECT_SOURCE_DIR}/tests/tab_simple ${PROJECT_SOURCE_DIR}/tests/integration
                           ${PROJECT_SOURCE_DIR}/tests/coderun ${PROJECT_SOURCE_DIR}/tests/audiofile
                           ${PROJECT_SOURCE_DIR}/tests/import)
