# Test programs: their own code needs neither optimisation nor full debug information (line tables keep
# the sanitizers' stack traces readable); the code under test keeps the build's flags. This takes some 40%
# off compiling a test source.
function(qv_test_program target)
  target_compile_options(${target} PRIVATE -O0 -g1)
  qv_test_pch_donor()
  target_precompile_headers(${target} REUSE_FROM qv_test_pch)
  qv_pch_ccache_options(${target})
endfunction()

# Precompiled headers. GoogleTest is the largest header every test source parses: it is parsed once, into
# one precompiled header that every test program reuses (their flags are the same; sanitizer flags come
# from add_compile_options and so match too). Only headers that test sources include anyway go in: each
# header in a precompiled header costs every source that uses it some time even when it is not needed.
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.
set(QV_TEST_PCH_HEADERS <gtest/gtest.h> <cstring> <string> <vector> <memory>)
function(qv_test_pch_donor)
  if(TARGET qv_test_pch)
    return()
  endif()
  # A program of its own, so that its flags are those of the test programs (position-independent
  # executable code included); it is never run.
  set(main ${CMAKE_BINARY_DIR}/pch/qv_test_pch.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT "int main() { return 0; }\n")
  add_executable(qv_test_pch EXCLUDE_FROM_ALL ${main})
  set_target_properties(qv_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
  target_link_libraries(qv_test_pch PRIVATE GTest::gtest Threads::Threads)
  target_compile_options(qv_test_pch PRIVATE -O0 -g1)
  target_precompile_headers(qv_test_pch PRIVATE ${QV_TEST_PCH_HEADERS})
  qv_pch_ccache_options(qv_test_pch)
endfunction()

# What ccache needs to cache sources built with a precompiled header: with GCC, preprocessor output that
# names the precompiled header instead of repeating its text; with clang (fuzz builds), precompiled
# headers without time stamps. Only targets with a precompiled header get these options: the objects of
# the others keep their cache entries.
function(qv_pch_ccache_options target)
  if(NOT QV_CCACHE OR CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# qv_module(<name> [DEPS <targets...>] [LIBS <libs...>] [ROOMS <subfolders...>])
#   One static library from the folder's *.cpp (and *.c) and those of the ROOMS subfolders, one GoogleTest
#   program from tests/*.cpp. Sources are globbed so that new files need no edit here.
function(qv_module name)
  cmake_parse_arguments(QV "" "" "DEPS;LIBS;TEST_LIBS;ROOMS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(room IN LISTS QV_ROOMS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*.c)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    set(vis PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(vis INTERFACE)
  endif()
  target_include_directories(${name} ${vis} ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} ${vis} ${QV_DEPS} ${QV_LIBS} Threads::Threads)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(tsrcs)
      add_executable(${name}_tests ${tsrcs})
      target_link_libraries(${name}_tests PRIVATE ${name} testkit_main ${QV_TEST_LIBS} GTest::gtest GTest::gmock)
      qv_test_program(${name}_tests)
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QV_TEST_BIN_DIR=${CMAKE_BINARY_DIR}/bin" TIMEOUT ${QV_TEST_TIMEOUT})
    endif()
  endif()
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/VersionRecord.cmake)
