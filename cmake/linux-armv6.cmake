# Cross-compiles for every Raspberry Pi's 32-bit ARM, the first ones (Pi 1,
# Pi Zero and Zero W, Compute Module 1: an ARM1176, ARMv6 with VFPv2)
# included, with Debian's armel toolchain:
#   cmake --toolchain cmake/linux-armv6.cmake -S . -B build-armv6
# armel's code is ARMv5TE in ARM state with the soft-float calling
# convention, and so are its static C and C++ libraries, which every ARMv6
# and ARMv7 processor runs (Debian's armhf libraries are ARMv7 Thumb-2).
# The flags are the toolchain's own defaults, written out so that nothing
# of ours asks for more than its libraries do. The build is static: no
# armel libraries are needed to run it, here or on the Pi.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(cross_triple arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
set(CMAKE_C_FLAGS_INIT "-marm -march=armv5te -mfloat-abi=soft")
set(CMAKE_CXX_FLAGS_INIT "-marm -march=armv5te -mfloat-abi=soft")
set(QUILLORY_STATIC ON CACHE BOOL "Link the Linux programs statically, for any distribution (no --png)")
# The programs and the tests run under qemu-user on a Pi Zero's processor,
# which has no ARMv7 instruction: one that slipped in would end them.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu arm1176)
