# The librarian views' drawing: the usage bar and circle, and a refill of a
# file list with a bank of 1024 locations in organize mode plus the texts of
# one screen of rows, each beside the 16.7 ms of one frame at 60 Hz. Needs a
# display (run.sh gives it a virtual one when there is none).
add_vesk_benchmark(bench_librarian_views SOURCES ${CMAKE_CURRENT_LIST_DIR}/librarian_views_bench.cpp
  LIBS kestor_filemanagerview)
target_include_directories(bench_librarian_views PRIVATE ${CMAKE_CURRENT_LIST_DIR})
