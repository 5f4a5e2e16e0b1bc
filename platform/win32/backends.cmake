# The Windows backends, included by platform/CMakeLists.txt in a Windows
# build. The signature format and its OpenSSL code are shared with Linux;
# only the file mapping and a few descriptor calls under it differ.
add_library(vela_platform STATIC
  code_signature_statement.cpp
  command_line.cpp
  failure_report.cpp
  open_url.cpp
  page_key_filter.cpp
  posix/code_signature_openssl.cpp
  posix/code_signing_openssl.cpp
  posix/embedded_signature.cpp
  posix/openssl_keys.cpp
  posix/publisher_key_openssl.cpp
  signed_start.cpp
  socket.cpp
  win32/captured_output_win32.cpp
  win32/child_process.cpp
  win32/command_line_quoting.cpp
  win32/disk_space_win32.cpp
  win32/display_win32.cpp
  win32/dynamic_library_win32.cpp
  win32/file_facts_win32.cpp
  win32/file_lock_win32.cpp
  win32/files_win32.cpp
  win32/local_time_win32.cpp
  win32/long_names_win32.cpp
  win32/mapped_file_win32.cpp
  win32/own_command_line_win32.cpp
  win32/owner_only_file_win32.cpp
  win32/path_limit_win32.cpp
  win32/process_win32.cpp
  win32/replace_file_win32.cpp
  win32/single_instance_win32.cpp
  win32/socket_win32.cpp
  win32/system_info_win32.cpp
  win32/system_proxy_win32.cpp
  win32/system_trust_roots_win32.cpp
  win32/terminal_win32.cpp
  win32/volume_change_times.cpp
  win32/wide_path.cpp
  win32/wide_text.cpp
)
set_source_files_properties(posix/code_signing_openssl.cpp PROPERTIES
  COMPILE_OPTIONS "-include;${CMAKE_CURRENT_SOURCE_DIR}/win32/posix_file_calls.h")
target_link_libraries(vela_platform PUBLIC Threads::Threads ws2_32 iphlpapi crypt32 PRIVATE OpenSSL::Crypto winhttp)

# Pictures are GDI+ bitmaps; the desktop is either the Win32 one or, without
# a screen, the headless one.
add_library(vela_platform_picture STATIC win32/picture_gdiplus.cpp)
target_link_libraries(vela_platform_picture PUBLIC vela_platform gdiplus shlwapi ole32)

add_library(vela_platform_headless STATIC headless/headless_desktop.cpp)
target_link_libraries(vela_platform_headless PUBLIC vela_base vela_platform_picture)

add_library(vela_platform_win32 STATIC win32/modal_scope.cpp win32/open_url_shell.cpp
                                       win32/win32_desktop.cpp)
target_link_libraries(vela_platform_win32 PUBLIC vela_base vela_platform_picture shlwapi)

# The launcher's own needs, as on Linux: its settings in the registry, the
# Run entry, disk space and the line to a running instance; texts and
# picture parts drawn with GDI+.
add_library(vela_platform_launcher STATIC
  win32/autostart_registry.cpp
  win32/disk_space_win32.cpp
  win32/instance_raise_win32.cpp
  win32/registry_key.cpp
  win32/settings_store_registry.cpp
)
target_link_libraries(vela_platform_launcher PUBLIC vela_base vela_platform advapi32 shell32)

add_library(vela_platform_drawing STATIC win32/picture_drawing_gdiplus.cpp)
target_link_libraries(vela_platform_drawing PUBLIC vela_platform_picture)

# The launcher's windows beside its skin: the pages in the system's browser
# control, the settings dialog, exit prompt and tray icon, the install
# folder's field and the folder browser.
add_library(vela_platform_win32_launcher STATIC
  win32/browser_site.cpp
  win32/control_windows_win32.cpp
  win32/folder_widgets_win32.cpp
  win32/form_window.cpp
  win32/page_window_browser.cpp
  win32/script_dispatch.cpp
  win32/tray_win32.cpp
)
target_link_libraries(vela_platform_win32_launcher PUBLIC vela_platform_win32 vela_platform_launcher
                      comctl32 ole32 oleaut32 uuid shell32)

# The Windows backends' own cases; everything else about them is tested by
# the portable test programs (see tests/windows_tests.txt).
vela_add_tests(platform_win32_tests
  SOURCES win32/win32_backends_tests.cpp win32/system_trust_roots_tests.cpp command_line_tests.cpp
  LIBS vela_platform vela_platform_launcher vela_test_support)
