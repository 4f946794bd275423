# Read by ctest, not by the configure step: lists a GoogleTest program's tests and writes one ctest test per
# test suite, which runs the suite's tests in one process. A test process costs a tenth of a second or more
# to start (shared libraries, fonts, the XML library) while most tests take a few milliseconds, so one
# process per test would spend most of the suite's processor time starting programs. Every test still gets
# a data root of its own from the test main.
function(qv_write_suite_tests exe out timeout env)
  execute_process(COMMAND "${exe}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(WARNING "Listing the tests of ${exe} failed (${rc})")
    get_filename_component(name "${exe}" NAME)
    file(WRITE "${out}" "add_test(${name}_LISTING_FAILED \"${exe}\" --gtest_list_tests)\n")
    return()
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(text "")
  foreach(line IN LISTS lines)
    # Suites start in the first column ("Suite." or "Prefix/Suite/0.  # TypeParam = ..."); tests are indented.
    if(line MATCHES "^([^ #]+)\\.( |$)")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND text "add_test([=[${suite}]=] \"${exe}\" [=[--gtest_filter=${suite}.*]=])\n"
        "set_tests_properties([=[${suite}]=] PROPERTIES TIMEOUT \${qv_suite_limit})\n")
      if(env)
        string(APPEND text "set_tests_properties([=[${suite}]=] PROPERTIES ENVIRONMENT [=[${env}]=])\n")
      endif()
    endif()
  endforeach()
  file(WRITE "${out}" "${text}")
endfunction()

if(NOT EXISTS "${QV_SUITE_EXE}")
  get_filename_component(name "${QV_SUITE_EXE}" NAME)
  add_test(${name}_NOT_BUILT "${QV_SUITE_EXE}")
elseif(NOT EXISTS "${QV_SUITE_OUT}" OR "${QV_SUITE_EXE}" IS_NEWER_THAN "${QV_SUITE_OUT}")
  qv_write_suite_tests("${QV_SUITE_EXE}" "${QV_SUITE_OUT}" "${QV_SUITE_TIMEOUT}" "${QV_SUITE_ENV}")
endif()
# The limit is read when ctest runs: with QV_WHOLE_SWEEP the damaged-project sweeps take every stored
# value, several times the sample's work, and get a limit to match.
set(qv_suite_limit "${QV_SUITE_TIMEOUT}")
if("$ENV{QV_WHOLE_SWEEP}" STREQUAL "1")
  math(EXPR qv_suite_limit "${QV_SUITE_TIMEOUT} * 8")
endif()
if(EXISTS "${QV_SUITE_OUT}")
  include("${QV_SUITE_OUT}")
endif()
