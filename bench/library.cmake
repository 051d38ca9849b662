# Not a bench_* executable: compare_library.sh runs it. The encode and decode
# runs over a whole library on 1 to 8 threads beside libFLAC at equal work
# (a benchmark-only dependency).
if(FLAC_FOUND)
  add_executable(library_runs ${CMAKE_CURRENT_LIST_DIR}/library_runs.cpp)
  target_include_directories(library_runs PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/codec)
  target_link_libraries(library_runs PRIVATE kestor_coderun PkgConfig::FLAC)
  vesk_gui_free(library_runs)
else()
  vesk_reference_missing(libFLAC libflac-dev library_runs)
endif()
