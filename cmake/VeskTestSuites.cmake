# Read by CTest (through the include file add_unit_test writes): registers one
# CTest test per GoogleTest suite of a test executable, named "<area>.<suite>"
# and run with --gtest_filter=<suite>.*. The suite list is read from the
# executable's --gtest_list_tests and kept until the executable changes.
# With VESK_TEST_ONE_PROCESS the executable is one CTest test, "<area>.all".
# Inputs: VESK_TEST_EXE, VESK_TEST_AREA, VESK_TEST_LABEL, VESK_TEST_LIST, VESK_TEST_DIR,
# VESK_TEST_ONE_PROCESS, VESK_TEST_DISPLAY (the script that gives a GUI executable a
# display server of its own).
if(NOT EXISTS "${VESK_TEST_EXE}")
  # Not built (yet, or not in this build's mode): a test that says so.
  add_test("${VESK_TEST_AREA}.NOT_BUILT" "${VESK_TEST_EXE}")
  return()
endif()

if(VESK_TEST_ONE_PROCESS)
  # A GUI executable runs all its suites in one process: starting the toolkit
  # under the sanitizers costs seconds, more than most suites take to run.
  # Each on a display of its own: tests that press keys or move the pointer
  # can run beside each other.
  set(_test "${VESK_TEST_AREA}.all")
  add_test("${_test}" "${VESK_TEST_DISPLAY}" "${VESK_TEST_EXE}")
  # Long: started first, so it does not run alone at the end of a parallel run.
  set_tests_properties("${_test}" PROPERTIES LABELS ${VESK_TEST_LABEL} TIMEOUT 900 COST 1000
                       WORKING_DIRECTORY "${VESK_TEST_DIR}")
  return()
endif()

if(NOT EXISTS "${VESK_TEST_LIST}" OR "${VESK_TEST_EXE}" IS_NEWER_THAN "${VESK_TEST_LIST}")
  execute_process(COMMAND "${VESK_TEST_EXE}" --gtest_list_tests
                  WORKING_DIRECTORY "${VESK_TEST_DIR}" TIMEOUT 120
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(WARNING "Listing the tests of ${VESK_TEST_EXE} failed (${_rc}):\n${_err}")
    add_test("${VESK_TEST_AREA}.NOT_LISTED" "${VESK_TEST_EXE}" --gtest_list_tests)
    return()
  endif()
  string(REPLACE "\n" ";" _lines "${_out}")
  set(_content "")
  foreach(_line IN LISTS _lines)
    # Suite lines start in the first column ("Suite." or "Prefix/Suite/0.  # TypeParam = ...").
    if(_line MATCHES "^([^ #]+)\\.")
      set(_suite "${CMAKE_MATCH_1}")
      set(_test "${VESK_TEST_AREA}.${_suite}")
      string(APPEND _content
        "add_test([==[${_test}]==] [==[${VESK_TEST_EXE}]==] [==[--gtest_filter=${_suite}.*]==])\n"
        "set_tests_properties([==[${_test}]==] PROPERTIES LABELS ${VESK_TEST_LABEL} TIMEOUT 600"
        " WORKING_DIRECTORY [==[${VESK_TEST_DIR}]==])\n")
    endif()
  endforeach()
  file(WRITE "${VESK_TEST_LIST}" "${_content}")
endif()
include("${VESK_TEST_LIST}")
