# The render chain over a 1.9 GB WAV file (a sparse file, removed afterwards):
# time to open it and to render it, and the memory it takes beside the media
# pool's cap.
add_executable(bench_media_pool ${CMAKE_CURRENT_LIST_DIR}/media_pool_bench.cpp)
target_link_libraries(bench_media_pool PRIVATE vs_audio)
