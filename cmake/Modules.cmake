# Test programs: their own code needs neither optimisation nor full debug information (line tables keep
# the sanitizers' stack traces readable); the code under test keeps the build's flags. This takes some 40%
# off compiling a test source.
function(qv_test_program target)
  target_compile_options(${target} PRIVATE -O0 -g1)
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
