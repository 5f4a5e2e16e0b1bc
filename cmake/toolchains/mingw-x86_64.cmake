# Windows x86_64 with the mingw-w64 cross compilers of Debian. The -posix
# compilers are the ones whose C++ runtime has std::thread.
set(VELA_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Test programs run under Wine, so CTest and test discovery work as on Linux.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run.sh)
