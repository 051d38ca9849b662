# The whole road, stage by stage: recordings imported, project saved and
# opened, strokes rendered, library encoded, sent to the simulated instrument
# and read back. The stages are the integration tests' own (tests/integration).
add_vesk_benchmark(bench_road SOURCES ${CMAKE_CURRENT_LIST_DIR}/road_bench.cpp
                   ${PROJECT_SOURCE_DIR}/tests/integration/road.cpp
                   LIBS vs_import kestor_coderun kestor_usb kestor_filestream vesk_instrument_sim)
target_include_directories(bench_road PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/integration ${PROJECT_SOURCE_DIR}/tests/coderun
                           ${PROJECT_SOURCE_DIR}/tests/audiofile ${PROJECT_SOURCE_DIR}/tests/import)
vesk_gui_free(bench_road)
