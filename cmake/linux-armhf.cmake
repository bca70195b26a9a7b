# Cross-compiles for 32-bit ARM (a Raspberry Pi on 32-bit Raspberry Pi OS)
# with Debian's cross toolchain:
#   cmake --toolchain cmake/linux-armhf.cmake -S . -B build-armhf
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(cross_triple arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
# The programs and the tests run under qemu-user here, through the target's
# own loader (qemu -L would also put its root in front of every absolute path).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm /usr/arm-linux-gnueabihf/lib/ld-linux-armhf.so.3 --library-path /usr/arm-linux-gnueabihf/lib)
# `cpack -G DEB` names the package for this host.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
