# The launcher's Windows glue, run under Wine (tests/windows_tests.txt): the
# script bridge as the browser control reaches it, through COM.
vela_add_tests(launcher_win32_tests
  SOURCES web/script_dispatch_tests.cpp
  LIBS vela_launcher vela_platform_win32_launcher vela_test_support)
add_dependencies(launcher_win32_tests vela_test_client)
target_compile_definitions(launcher_win32_tests PRIVATE
  VELA_TEST_CLIENT="$<TARGET_FILE_NAME:vela_test_client>")
