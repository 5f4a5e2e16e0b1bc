# vela_use_test_shims(TARGET)
# On Windows, gives shared test sources the few POSIX calls they make.
function(vela_use_test_shims target)
  if(WIN32)
    target_compile_options(${target} PRIVATE
      -include ${CMAKE_SOURCE_DIR}/tests/support/win32/posix_shims.h)
  endif()
endfunction()

# vela_add_tests(NAME SOURCES files... LIBS libs...)
# One test program per module, registered with CTest.
function(vela_add_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  vela_use_test_shims(${name})
  # The code under test keeps its build's optimisation; optimising the tests'
  # own code only costs time (a third of the Windows test build's).
  target_compile_options(${name} PRIVATE -O0)
  # One process runs each program's cases: a process of its own per case cost
  # about 0.15 s of a sanitized start, a third of the whole run. Failed cases
  # are named in the program's output, with their rows in words.
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()

# vela_add_fuzzer(NAME SOURCES files... LIBS libs...)
# Only built when VELA_FUZZ is on (clang with libFuzzer); the target `fuzzers`
# builds them all. Seeds live in <module>/fuzz_corpus/<name>/.
function(vela_add_fuzzer name)
  if(NOT VELA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
endfunction()

# vela_use_test_plugins(TARGET)
# Gives a test program the fixture plug-ins of tests/support/plugins: their
# paths arrive as VELA_PLUGIN_OK, VELA_PLUGIN_FAILS and VELA_PLUGIN_NO_INIT.
function(vela_use_test_plugins target)
  add_dependencies(${target} vela_plugin_ok vela_plugin_fails vela_plugin_no_init)
  target_compile_definitions(${target} PRIVATE
    VELA_PLUGIN_OK="$<TARGET_FILE:vela_plugin_ok>"
    VELA_PLUGIN_FAILS="$<TARGET_FILE:vela_plugin_fails>"
    VELA_PLUGIN_NO_INIT="$<TARGET_FILE:vela_plugin_no_init>")
endfunction()
