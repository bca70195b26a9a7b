# Cross-compiles the 32-bit Windows build with Debian's MinGW-w64 toolchain:
#   cmake --toolchain cmake/mingw-w64-i686.cmake -S . -B build-win32
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
# The POSIX thread model by default: std::thread and std::mutex, which
# GoogleTest needs. The programs use no threads and are shipped built with
# -DQUILLORY_THREAD_MODEL=win32, which leaves out winpthreads and with it an
# import (GetTickCount64) that Windows XP does not have.
if(NOT QUILLORY_THREAD_MODEL)
  set(QUILLORY_THREAD_MODEL posix)
endif()
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-${QUILLORY_THREAD_MODEL})
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-${QUILLORY_THREAD_MODEL})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The programs and the tests run under Wine on this machine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
