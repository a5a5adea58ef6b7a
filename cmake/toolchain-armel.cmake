# 32-bit ARM EABI, little-endian, soft float (Debian armel): libVelquin2 and
# execute. Plain char is unsigned here.
#   cmake -S . -B build-cross/armel --toolchain cmake/toolchain-armel.cmake
set(VELQUIN_TARGET armel)
set(VELQUIN_TRIPLET arm-linux-gnueabi)
set(VELQUIN_PROCESSOR arm)
set(VELQUIN_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
