# Shared part of the target toolchain files (toolchain-armel.cmake,
# toolchain-mipsel.cmake), which set VELQUIN_TARGET, VELQUIN_TRIPLET,
# VELQUIN_PROCESSOR and VELQUIN_QEMU before including this file.
#
# The compilers are Debian's cross g++ with their own C library under
# /usr/<triplet>. Every other library of the target comes from the sysroot
# that scripts/cross unpacks from Debian's .deb files of that architecture
# (build-cross/sysroot-<target> by default, or -DVELQUIN_SYSROOT=<dir>): its
# headers, its libraries, its pkg-config files, GoogleTest built for the
# target, and the target's own libc/libstdc++ for running under qemu.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${VELQUIN_PROCESSOR})
set(CMAKE_C_COMPILER ${VELQUIN_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VELQUIN_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VELQUIN_TRIPLET})

if(NOT VELQUIN_SYSROOT)
  if(DEFINED ENV{VELQUIN_SYSROOT})
    set(VELQUIN_SYSROOT $ENV{VELQUIN_SYSROOT})
  else()
    get_filename_component(VELQUIN_SYSROOT
      "${CMAKE_CURRENT_LIST_DIR}/../build-cross/sysroot-${VELQUIN_TARGET}" ABSOLUTE)
  endif()
endif()
if(NOT EXISTS ${VELQUIN_SYSROOT}/usr/lib/${VELQUIN_TRIPLET})
  message(FATAL_ERROR "No ${VELQUIN_TARGET} sysroot at ${VELQUIN_SYSROOT}: run scripts/cross first")
endif()
# try_compile projects read this file again; hand them the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELQUIN_SYSROOT)

set(VELQUIN_TARGET ${VELQUIN_TARGET} CACHE STRING "Target: host, armel or mipsel" FORCE)

set(CMAKE_FIND_ROOT_PATH ${VELQUIN_SYSROOT} /usr/${VELQUIN_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the target only, with the sysroot prefixed.
set(ENV{PKG_CONFIG_LIBDIR}
    "${VELQUIN_SYSROOT}/usr/lib/${VELQUIN_TRIPLET}/pkgconfig:${VELQUIN_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VELQUIN_SYSROOT})
unset(ENV{PKG_CONFIG_PATH})

# GCC's notes on the ARM parameter passing that changed in GCC 7.1 concern
# code built by older compilers; everything here is built by this one.
set(CMAKE_C_FLAGS_INIT "-Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# The sysroot's shared libraries need their own dependencies at link time.
set(_velquin_rpath_link
    "-Wl,-rpath-link,${VELQUIN_SYSROOT}/usr/lib/${VELQUIN_TRIPLET} -Wl,-rpath-link,${VELQUIN_SYSROOT}/lib/${VELQUIN_TRIPLET}")
set(CMAKE_EXE_LINKER_FLAGS_INIT ${_velquin_rpath_link})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${_velquin_rpath_link})

# Target programs run under qemu-user with the sysroot as their root for the
# loader and libraries. The test launcher puts itself in front of this for
# the test executables. CMAKE_CROSSCOMPILING_EMULATOR stays unset: CMake would
# put it in front of every executable target made after it, imported host
# programs too (Python3::Interpreter of a generator check).
find_program(VELQUIN_QEMU_PROGRAM ${VELQUIN_QEMU} REQUIRED)
set(VELQUIN_EMULATOR ${VELQUIN_QEMU_PROGRAM} -L ${VELQUIN_SYSROOT})
