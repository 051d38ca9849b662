# Runs the skip probe under a ctest of its own, registered as the build
# registers every test executable (cmake/VeskTestSuites.cmake, with the same
# CTestCustom.cmake), and checks what that ctest says: a test that only
# skipped is "Skipped", one that also passed is "Passed", one that also
# failed is "Failed" (with its output), and after the run every skipped case
# is listed under its test with its reason; a later run lists only its own.
# Arguments: PROBE (the probe executable), SOURCE (the source tree), WORK (a
# scratch folder, made anew), CTEST.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(VESK_TEST_SKIPS "${WORK}/Testing/Temporary/SkippedCases")
set(VESK_TEST_SKIPS_SCRIPT "${SOURCE}/cmake/VeskTestSkips.cmake")
configure_file("${SOURCE}/cmake/CTestCustom.cmake.in" "${WORK}/CTestCustom.cmake" @ONLY)
# As the build's include files say it (tests/CMakeLists.txt): once as a
# console executable, once as a grouped one (env stands in for the display).
set(_registered "")
foreach(_kind console grouped)
  if(_kind STREQUAL "console")
    set(_one 0)
    set(_groups "")
  else()
    set(_one 1)
    set(_groups "skips=SkipOnly;mixed=PassAndSkip")
  endif()
  string(APPEND _registered
"set(VESK_TEST_EXE [==[${PROBE}]==])
set(VESK_TEST_AREA ${_kind})
set(VESK_TEST_LABEL console)
set(VESK_TEST_LIST [==[${WORK}/${_kind}_suites.cmake]==])
set(VESK_TEST_DIR [==[${WORK}]==])
set(VESK_TEST_ONE_PROCESS ${_one})
set(VESK_TEST_GROUPS [==[${_groups}]==])
set(VESK_TEST_DISPLAY [==[/usr/bin/env]==])
set(VESK_TEST_SKIPS [==[${VESK_TEST_SKIPS}]==])
include([==[${SOURCE}/cmake/VeskTestSuites.cmake]==])
")
endforeach()
file(WRITE "${WORK}/CTestTestfile.cmake" "${_registered}")

function(run_ctest out)
  execute_process(COMMAND "${CTEST}" --output-on-failure ${ARGN} WORKING_DIRECTORY "${WORK}"
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _out TIMEOUT 240)
  set(${out} "${_out}" PARENT_SCOPE)
endfunction()

set(_failures "")
function(expect output pattern what)
  if(NOT output MATCHES "${pattern}")
    set(_failures "${_failures}\n  ${what}" PARENT_SCOPE)
  endif()
endfunction()
function(expect_not output pattern what)
  if(output MATCHES "${pattern}")
    set(_failures "${_failures}\n  ${what}" PARENT_SCOPE)
  endif()
endfunction()

run_ctest(_all)
set(_dots " \\.+ *")
expect("${_all}" "console\\.SkipOnly${_dots}\\*\\*\\*Skipped" "a suite that only skipped is skipped")
expect("${_all}" "console\\.PassAndSkip${_dots}Passed" "a suite that passed beside a skip passed")
expect("${_all}" "console\\.SkipAndFail${_dots}\\*\\*\\*Failed" "a suite that failed beside a skip failed")
expect("${_all}" "grouped\\.skips${_dots}\\*\\*\\*Skipped" "a group that only skipped is skipped")
expect("${_all}" "grouped\\.mixed${_dots}Passed" "a group that passed beside a skip passed")
expect("${_all}" "grouped\\.other${_dots}\\*\\*\\*Failed" "a group that failed beside a skip failed")
expect("${_all}" "a failure beside a skip" "a failure's output is shown")
foreach(_kind console grouped)
  if(_kind STREQUAL "console")
    set(_skip SkipOnly)
    set(_mixed PassAndSkip)
    set(_fail SkipAndFail)
  else()
    set(_skip skips)
    set(_mixed mixed)
    set(_fail other)
  endif()
  set(_listed "Skipped cases, with their reasons:\n(\t[^\n]*\n)*")
  set(_reason "no stick to mount here: /dev/fuse is missing")
  expect("${_all}" "${_listed}\t${_kind}\\.${_skip}: SkipOnly\\.NoStick: ${_reason}\n" "the reason of ${_kind}.${_skip}")
  expect("${_all}" "\t${_kind}\\.${_mixed}: PassAndSkip\\.NeedsPython: python3 is not installed\n"
         "the reason of the skip beside a pass in ${_kind}.${_mixed}")
  expect("${_all}" "\t${_kind}\\.${_fail}: SkipAndFail\\.Skips: skipped beside a failure\n"
         "the reason of the skip beside a failure in ${_kind}.${_fail}")
endforeach()
expect("${_all}" "\tconsole\\.Stick/Placed: Stick/Placed\\.NoImage/0: no image of this disk here\n"
       "the reason of a skip in a parameterised suite")

# A later run of one test lists its own skips only.
run_ctest(_one -R "^console\\.PassAndSkip$")
set(_only "Skipped cases, with their reasons:\n\tconsole\\.PassAndSkip: ")
expect("${_one}" "${_only}PassAndSkip\\.NeedsPython: python3 is not installed\n" "the later run's skip")
expect_not("${_one}" "NoStick" "no skip of the run before")

if(_failures)
  message(FATAL_ERROR "ctest said:\n${_all}\nand for one test:\n${_one}\nWrong:${_failures}")
endif()
