# LLVM's linker where it is installed: it links a test program in a third of the CPU time of the default
# linker.
find_program(QV_LLD ld.lld)
if(QV_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Test programs: their own code needs neither optimisation nor full debug information (line tables keep
# the sanitizers' stack traces readable); the code under test keeps the build's flags. This takes some 40%
# off compiling a test source.
function(qv_test_program target)
  target_compile_options(${target} PRIVATE -O0 -g1)
  qv_test_pch_donor()
  target_precompile_headers(${target} REUSE_FROM qv_test_pch)
  qv_pch_ccache_options(${target})
  qv_unity(${target})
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

# Unity (jumbo) builds: the C++ sources of each library and test program are compiled in batches, one
# generated source per batch that includes them, so that the headers they share are parsed, and their
# inline and template code compiled, once per batch instead of once per source. cmake/unity_batches.py
# writes the batches at build time from the sources' text, keeping apart sources whose names would clash
# or renaming a clashing file-local name (by a macro around its one source), so that adding a helper to a
# source needs no rename elsewhere. The generated sources name the real ones by their path under the
# source root (on every target's include path), not by an absolute path, so that ccache, which rewrites
# paths under CCACHE_BASEDIR, keeps sharing objects between worktrees. A source can be kept out of the
# batches with SKIP_UNITY_BUILD_INCLUSION. -DQV_UNITY=OFF compiles each source on its own: that build
# catches a source that compiles only thanks to the includes of its neighbours in a batch.
option(QV_UNITY "Compile libraries and test programs in batches of sources (unity builds)" ON)
set(QV_UNITY_BATCH 8 CACHE STRING "Most sources in one unity batch")
find_program(QV_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
# Configure sizes the batches with the script: a new script configures again.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/unity_batches.py)

function(qv_unity target)
  if(QV_UNITY)
    # Deferred to the end of the folder, so that sources added to the target afterwards are batched too.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL qv_unity_batches ${target})")
  endif()
endfunction()

function(qv_unity_batches target)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(src_dir ${target} SOURCE_DIR)
  set(members)
  foreach(src IN LISTS srcs)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${src_dir} NORMALIZE OUTPUT_VARIABLE abs)
    get_source_file_property(skip ${abs} SKIP_UNITY_BUILD_INCLUSION)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${abs} NORMALIZE inside)
    if(abs MATCHES "\\.cpp$" AND NOT skip AND inside)
      list(APPEND members ${abs})
    endif()
  endforeach()
  list(LENGTH members n)
  if(n LESS 2)
    return()
  endif()
  set(script ${CMAKE_SOURCE_DIR}/cmake/unity_batches.py)
  set(prefix ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/unity)
  execute_process(COMMAND ${QV_PYTHON3} ${script} ${QV_UNITY_BATCH} 0 ${prefix} ${CMAKE_SOURCE_DIR} ${members}
    OUTPUT_VARIABLE needed OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  # One slot to spare, so that an edit that splits a batch needs no new configure.
  math(EXPR last "${needed}")
  set(unity_files)
  foreach(i RANGE ${last})
    list(APPEND unity_files ${prefix}_${i}.cpp)
  endforeach()
  math(EXPR slots "${needed} + 1")
  # Written by a target of their own: a custom command of the target itself would wait for the libraries
  # the target links.
  set(stamp ${prefix}.stamp)
  add_custom_command(OUTPUT ${stamp} BYPRODUCTS ${unity_files}
    COMMAND ${QV_PYTHON3} ${script} ${QV_UNITY_BATCH} ${slots} ${prefix} ${CMAKE_SOURCE_DIR} ${members}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${script} ${members}
    COMMENT "Batching the sources of ${target}"
    VERBATIM)
  add_custom_target(${target}_unity DEPENDS ${stamp})
  add_dependencies(${target} ${target}_unity)
  target_sources(${target} PRIVATE ${unity_files})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # This warning is about anonymous-namespace types in headers; a batch makes its sources look like headers.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  set_source_files_properties(${members} PROPERTIES HEADER_FILE_ONLY ON)
endfunction()

# qv_test_suites(<target> [ENVIRONMENT <NAME=value...>]): one ctest test per GoogleTest suite of the
# program, listed when ctest runs (see TestSuites.cmake). Ctest's -R still selects by suite name; a single
# test runs through the program's --gtest_filter.
function(qv_test_suites target)
  cmake_parse_arguments(QV "" "" "ENVIRONMENT" ${ARGN})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(QV_SUITE_EXE [==[$<TARGET_FILE:${target}>]==])
set(QV_SUITE_OUT [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(QV_SUITE_TIMEOUT ${QV_TEST_TIMEOUT})
set(QV_SUITE_ENV [==[${QV_ENVIRONMENT}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/TestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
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
    qv_unity(${name})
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
      qv_test_suites(${name}_tests ENVIRONMENT "QV_TEST_BIN_DIR=${CMAKE_BINARY_DIR}/bin" "QV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    endif()
  endif()
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/VersionRecord.cmake)
