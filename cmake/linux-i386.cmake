# Cross-compiles for 32-bit x86 (Debian's i386: an i686, no SSE2 needed)
# with Debian's cross toolchain:
#   cmake --toolchain cmake/linux-i386.cmake -S . -B build-i386
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(cross_triple i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
# The programs and the tests run natively through the target's own loader
# where the kernel runs 32-bit programs (an x86-64 one mostly does), else
# under qemu-user.
set(i386_loader /usr/${cross_triple}/lib/ld-linux.so.2 --library-path /usr/${cross_triple}/lib)
execute_process(COMMAND ${i386_loader} --version RESULT_VARIABLE i386_not_native OUTPUT_QUIET ERROR_QUIET)
if(i386_not_native)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 ${i386_loader})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${i386_loader})
endif()
# `cpack -G DEB` names the package for this host.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
