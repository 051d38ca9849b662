# Included by tests/modes/link_items.sh right after the project's project()
# call: targets whose links are each a target of the bench mode, a library
# that the bench mode's set-up installs, a library of this machine that it
# does not install, or neither.
set(_source ${CMAKE_BINARY_DIR}/link_probe.cpp)
file(WRITE ${_source} "int main() { return 0; }\n")
# A benchmark linking a helper that only the test build defines, a library
# that the bench mode's compiler brings, one that the bench mode installs
# itself, one that only the test mode installs (this machine has it: the
# test mode runs this), a simulator the bench mode builds too, and a static
# library's private link to a name nothing defines.
add_executable(vesk_probe_bench ${_source})
target_link_libraries(vesk_probe_bench PRIVATE vesk_test_support m benchmark gtest vesk_instrument_sim
                                               vesk_probe_library)
add_library(vesk_probe_library STATIC ${_source})
target_link_libraries(vesk_probe_library PRIVATE vesk_no_such_library)
