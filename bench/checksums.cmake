# The checksums, the CRC-32 beside zlib's crc32 (a benchmark-only reference).
find_package(ZLIB)
if(ZLIB_FOUND)
  add_vesk_benchmark(bench_checksums SOURCES ${CMAKE_CURRENT_LIST_DIR}/checksums_bench.cpp
                     LIBS druvo ZLIB::ZLIB)
else()
  vesk_reference_missing(zlib zlib1g-dev bench_checksums)
endif()
