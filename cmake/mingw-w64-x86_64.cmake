# Cross-compiles the 64-bit Windows build with Debian's MinGW-w64 toolchain:
#   cmake --toolchain cmake/mingw-w64-x86_64.cmake -S . -B build-win64
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(cross_triple x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
