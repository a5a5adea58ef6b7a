# 32-bit MIPS o32, little-endian (Debian mipsel): flashpane. Plain char is
# signed here.
#   cmake -S . -B build-cross/mipsel --toolchain cmake/toolchain-mipsel.cmake
set(VELQUIN_TARGET mipsel)
set(VELQUIN_TRIPLET mipsel-linux-gnu)
set(VELQUIN_PROCESSOR mipsel)
set(VELQUIN_QEMU qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
