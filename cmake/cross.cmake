# What the toolchain files beside this one share: Debian's cross compilers
# for `cross_triple`, and the target's own root for libraries and headers,
# never for programs. Each file sets CMAKE_SYSTEM_NAME, CMAKE_SYSTEM_PROCESSOR
# and cross_triple, then includes this.
if(CMAKE_SYSTEM_NAME STREQUAL Windows)
  # The POSIX thread model by default: std::thread and std::mutex, which
  # GoogleTest needs. The programs use no threads and are shipped built with
  # -DQUILLORY_THREAD_MODEL=win32, which leaves out winpthreads and with it
  # an import (GetTickCount64) that Windows XP does not have.
  if(NOT QUILLORY_THREAD_MODEL)
    set(QUILLORY_THREAD_MODEL posix)
  endif()
  set(CMAKE_C_COMPILER ${cross_triple}-gcc-${QUILLORY_THREAD_MODEL})
  set(CMAKE_CXX_COMPILER ${cross_triple}-g++-${QUILLORY_THREAD_MODEL})
  set(CMAKE_RC_COMPILER ${cross_triple}-windres)
  # The programs and the tests run under Wine on this machine.
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
else()
  set(CMAKE_C_COMPILER ${cross_triple}-gcc)
  set(CMAKE_CXX_COMPILER ${cross_triple}-g++)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
