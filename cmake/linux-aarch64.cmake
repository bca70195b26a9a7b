# Cross-compiles for 64-bit ARM (a Raspberry Pi 3, 4 or 5 on 64-bit
# Raspberry Pi OS) with Debian's cross toolchain:
#   cmake --toolchain cmake/linux-aarch64.cmake -S . -B build-arm64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(cross_triple aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
# The programs and the tests run under qemu-user here, through the target's
# own loader (qemu -L would also put its root in front of every absolute path).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 /usr/aarch64-linux-gnu/lib/ld-linux-aarch64.so.1 --library-path /usr/aarch64-linux-gnu/lib)
# `cpack -G DEB` names the package for this host.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
