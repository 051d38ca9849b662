add_fuzz_target(fuzz_zip_extract SOURCES ${CMAKE_CURRENT_LIST_DIR}/zip_extract_fuzz.cpp LIBS kestor_zip)
add_fuzz_target(fuzz_feature_meta SOURCES ${CMAKE_CURRENT_LIST_DIR}/feature_meta_fuzz.cpp LIBS kestor_features)
