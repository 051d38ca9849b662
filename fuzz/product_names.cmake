add_fuzz_target(fuzz_product_names SOURCES ${CMAKE_CURRENT_LIST_DIR}/product_names_fuzz.cpp LIBS kestor_product)
