# Windows on 32-bit x86, the players' usual target; see mingw-x86_64.cmake.
set(VELA_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
