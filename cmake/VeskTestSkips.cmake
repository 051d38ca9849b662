# Run by CTest after its tests (CTEST_CUSTOM_POST_TEST, cmake/CTestCustom.cmake.in):
# lists the GoogleTest cases the run skipped, each with its reason, from the
# files its test processes wrote into VESK_TEST_SKIPS, one for each CTest
# test that skipped cases, named after it. Nothing is printed when nothing
# was skipped.
# A test named after a parameterised suite ("features.Local/Suite") has its
# file in a folder of the name's first part.
file(GLOB_RECURSE _reports RELATIVE "${VESK_TEST_SKIPS}" "${VESK_TEST_SKIPS}/*.txt")
if(NOT _reports)
  return()
endif()
list(SORT _reports)
set(_text "Skipped cases, with their reasons:\n")
foreach(_report IN LISTS _reports)
  string(REGEX REPLACE "\\.txt$" "" _test "${_report}")
  file(READ "${VESK_TEST_SKIPS}/${_report}" _cases)
  # Each line "Suite.Case: reason" under the CTest test that ran it.
  string(REGEX REPLACE "([^\n]+)\n" "\t${_test}: \\1\n" _cases "${_cases}")
  string(APPEND _text "${_cases}")
endforeach()
message(NOTICE "${_text}")
