# Read by CTest (through the include file add_unit_test writes): registers one
# CTest test per GoogleTest suite of a test executable, named "<area>.<suite>"
# and run with --gtest_filter=<suite>.*. The suite list is read from the
# executable's --gtest_list_tests and kept until the executable changes.
# With VESK_TEST_ONE_PROCESS the executable is one CTest test, "<area>.all",
# or, with VESK_TEST_GROUPS ("GROUP=SUITE" entries, from vesk_test_groups),
# one CTest test "<area>.<GROUP>" per group and "<area>.other" for the suites
# no group names.
# A test whose process skipped cases and ran nothing else (no case passed,
# none failed) is shown as skipped: the test mains end such a run with the
# exit code 77 (tests/support/test_exit_code.h). A process that also passed or
# failed cases is shown as passed or failed, so a skip never hides what ran;
# CTest's SKIP_REGULAR_EXPRESSION would, since a match outranks a failing
# exit. Every process writes the cases it skipped, with their reasons, into
# VESK_TEST_SKIPS/<test>.txt, which CTest lists after its run
# (cmake/VeskTestSkips.cmake): CTest itself never shows a skipped test's
# output, nor a passed test's skipped cases.
# Inputs: VESK_TEST_EXE, VESK_TEST_AREA, VESK_TEST_LABEL, VESK_TEST_LIST, VESK_TEST_DIR,
# VESK_TEST_ONE_PROCESS, VESK_TEST_GROUPS, VESK_TEST_DISPLAY (the script that gives a
# GUI executable a display server of its own), VESK_TEST_SKIPS (the folder of
# the lists of skipped cases).
if(NOT EXISTS "${VESK_TEST_EXE}")
  # Not built (yet, or not in this build's mode): a test that says so.
  add_test("${VESK_TEST_AREA}.NOT_BUILT" "${VESK_TEST_EXE}")
  return()
endif()

# Skipped shown as skipped, with the cases' reasons listed after the run (above).
function(vesk_report_skips name)
  set_tests_properties("${name}" PROPERTIES SKIP_RETURN_CODE 77
                       ENVIRONMENT "VESK_CTEST_SKIP_REPORT=${VESK_TEST_SKIPS}/${name}.txt")
endfunction()

# A GUI executable runs its suites in one process (or one per group):
# starting the toolkit under the sanitizers costs seconds, more than most
# suites take to run. Each on a display of its own: tests that press keys or
# move the pointer can run beside each other.
function(vesk_add_gui_test name filter)
  add_test("${name}" "${VESK_TEST_DISPLAY}" "${VESK_TEST_EXE}" ${filter})
  # Long: started first, so it does not run alone at the end of a parallel run.
  set_tests_properties("${name}" PROPERTIES LABELS ${VESK_TEST_LABEL} TIMEOUT 900 COST 1000
                       WORKING_DIRECTORY "${VESK_TEST_DIR}")
  vesk_report_skips("${name}")
endfunction()

if(VESK_TEST_ONE_PROCESS AND NOT VESK_TEST_GROUPS)
  vesk_add_gui_test("${VESK_TEST_AREA}.all" "")
  return()
endif()

# The suites, listed again when the executable (or this file) is newer.
if(NOT EXISTS "${VESK_TEST_LIST}" OR "${VESK_TEST_EXE}" IS_NEWER_THAN "${VESK_TEST_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${VESK_TEST_LIST}")
  execute_process(COMMAND "${VESK_TEST_EXE}" --gtest_list_tests
                  WORKING_DIRECTORY "${VESK_TEST_DIR}" TIMEOUT 120
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(WARNING "Listing the tests of ${VESK_TEST_EXE} failed (${_rc}):\n${_err}")
    add_test("${VESK_TEST_AREA}.NOT_LISTED" "${VESK_TEST_EXE}" --gtest_list_tests)
    return()
  endif()
  string(REPLACE "\n" ";" _lines "${_out}")
  set(_listed "")
  foreach(_line IN LISTS _lines)
    # Suite lines start in the first column ("Suite." or "Prefix/Suite/0.  # TypeParam = ...").
    if(_line MATCHES "^([^ #]+)\\.")
      list(APPEND _listed "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${VESK_TEST_LIST}" "set(_suites [==[${_listed}]==])\n")
endif()
include("${VESK_TEST_LIST}")

if(NOT VESK_TEST_ONE_PROCESS)
  foreach(_suite IN LISTS _suites)
    set(_test "${VESK_TEST_AREA}.${_suite}")
    add_test("${_test}" "${VESK_TEST_EXE}" "--gtest_filter=${_suite}.*")
    set_tests_properties("${_test}" PROPERTIES LABELS ${VESK_TEST_LABEL} TIMEOUT 600
                         WORKING_DIRECTORY "${VESK_TEST_DIR}")
    vesk_report_skips("${_test}")
  endforeach()
  return()
endif()

# Groups: every suite of the executable runs in exactly one of them.
set(_groups "")
set(_named "")
set(_stale "")
foreach(_entry IN LISTS VESK_TEST_GROUPS)
  string(REGEX MATCH "^([^=]+)=(.+)$" _ "${_entry}")
  set(_group "${CMAKE_MATCH_1}")
  set(_suite "${CMAKE_MATCH_2}")
  # (CTest reads this file without the project's policies: no IN_LIST.)
  list(FIND _groups "${_group}" _at)
  if(_at EQUAL -1)
    list(APPEND _groups "${_group}")
    set(_filter_${_group} "")
  endif()
  list(FIND _suites "${_suite}" _at)
  if(NOT _at EQUAL -1)
    list(APPEND _named "${_suite}")
    list(APPEND _filter_${_group} "${_suite}.*")
  else()
    list(APPEND _stale "${_suite} (${_group})")
  endif()
endforeach()
set(_filter_other "")
foreach(_suite IN LISTS _suites)
  list(FIND _named "${_suite}" _at)
  if(_at EQUAL -1)
    list(APPEND _filter_other "${_suite}.*")
  endif()
endforeach()
list(APPEND _groups other)
foreach(_group IN LISTS _groups)
  if(_filter_${_group})
    string(REPLACE ";" ":" _filter "${_filter_${_group}}")
    vesk_add_gui_test("${VESK_TEST_AREA}.${_group}" "--gtest_filter=${_filter}")
  endif()
endforeach()
if(_stale)
  # A renamed or removed suite: its group runs without it; the grouping wants mending.
  string(REPLACE ";" ", " _stale "${_stale}")
  set(_why "${VESK_TEST_AREA}: the test groups name suites that ${VESK_TEST_EXE} does not hold: ${_stale}")
  message(WARNING "${_why}")
  add_test("${VESK_TEST_AREA}.groups" /bin/sh -c "echo \"$1\" >&2; exit 1" groups "${_why}")
  set_tests_properties("${VESK_TEST_AREA}.groups" PROPERTIES LABELS ${VESK_TEST_LABEL})
endif()
