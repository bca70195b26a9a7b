# Cross-compiles for s390x, the big-endian host that CI tests, with
# Debian's cross toolchain:
#   cmake --toolchain cmake/linux-s390x.cmake -S . -B build-s390x
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(cross_triple s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
# The programs and the tests run under qemu-user here, through the target's
# own loader (qemu -L would also put its root in front of every absolute path).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x /usr/s390x-linux-gnu/lib/ld64.so.1 --library-path /usr/s390x-linux-gnu/lib)
