# Cross-compiles the 32-bit Windows build with Debian's MinGW-w64 toolchain:
#   cmake --toolchain cmake/mingw-w64-i686.cmake -S . -B build-win32
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(cross_triple i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
