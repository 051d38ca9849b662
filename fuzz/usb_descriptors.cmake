add_fuzz_target(fuzz_usb_descriptors SOURCES ${CMAKE_CURRENT_LIST_DIR}/usb_descriptors_fuzz.cpp
                LIBS kestor_usb vesk_instrument_sim)
