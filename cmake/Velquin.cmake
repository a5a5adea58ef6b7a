# Helpers shared by every area of the build.
#
# An area is one CMake OBJECT library. The shared library, the programs and the
# test executables all link the same objects. Linking an OBJECT library brings
# in its objects only where it is linked directly, so a test lists every area
# whose code it runs.

include_guard(GLOBAL)

# add_subdirectory when the folder exists yet.
function(velquin_optional_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# The public headers (Include/Platform_Lib/...): every area builds on them.
if(NOT TARGET velquin_public_headers)
  add_library(velquin_public_headers INTERFACE)
  target_include_directories(velquin_public_headers INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/Include>)
endif()

# velquin_area(<name> SOURCES ... [INCLUDE ...] [LIBS ...] [IN_LIBRARY])
# Creates the OBJECT library <name>. IN_LIBRARY puts its objects into
# libVelquin2.so. INCLUDE folders are published to whoever links it, LIBS are
# its dependencies (pkg-config imported targets, other areas for their headers).
function(velquin_area name)
  cmake_parse_arguments(A "IN_LIBRARY" "" "SOURCES;INCLUDE;LIBS;DEFINES" ${ARGN})
  add_library(${name} OBJECT ${A_SOURCES})
  if(A_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_INCLUDE})
  endif()
  target_link_libraries(${name} PUBLIC velquin_public_headers)
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
  if(A_DEFINES)
    target_compile_definitions(${name} PUBLIC ${A_DEFINES})
  endif()
  if(A_IN_LIBRARY)
    set_property(GLOBAL APPEND PROPERTY VELQUIN2_AREAS ${name})
  endif()
endfunction()

# Link options that route open/close/ioctl/mmap/munmap/read/write of the
# objects of <target> through the device models of sim/devices; malloc and
# calloc pass through the RPC model, which finds result blocks by them; write,
# fsync and rename of files can be made to fail (power-loss tests), and a test
# can stop a caller at each file call (unlink too); nanosleep
# reaches a hook, so a test sees a writer waiting for another's lock, and
# with clock_gettime and pthread_cond_timedwait can run on a simulated clock
# that only sleeps and the test advance;
# setpriority, getpriority, getrlimit and capget can run on a simulated nice
# value and right to raise it, readlink of the user namespace on a simulated
# one. DEVICES <object library>: the models from
# another build of them (sim_devices_own_clock) in place of sim_devices.
set(VELQUIN_WRAPPED_CALLS open open64 close ioctl mmap mmap64 munmap read write fsync rename unlink malloc calloc nanosleep clock_gettime
    pthread_cond_timedwait setpriority getpriority getrlimit getrlimit64 capget readlink)
function(velquin_link_simulated target)
  cmake_parse_arguments(A "" "DEVICES" "" ${ARGN})
  if(NOT A_DEVICES)
    set(A_DEVICES sim_devices)
  endif()
  foreach(f ${VELQUIN_WRAPPED_CALLS})
    target_link_options(${target} PRIVATE "LINKER:--wrap=${f}")
  endforeach()
  target_link_libraries(${target} PRIVATE ${A_DEVICES})
endfunction()

# The libraries the areas build on, found once for the whole tree (global
# imported targets): PkgConfig::DIRECTFB, PkgConfig::FREETYPE,
# PkgConfig::LIBOTF, PkgConfig::LIBPNG, PkgConfig::ZLIB, velquin_md5 (GNU md5
# from libiberty.a), and
# velquin_freetype_static (FreeType with libpng, zlib and brotli as static
# archives, for programs linked with -static). Host builds require them all.
# In cross builds they are optional: a target's sysroot that lacks one (see
# scripts/cross) has no such target, and the areas and test folders that need
# it skip themselves with velquin_requires().
macro(velquin_find_dependencies)
  if(VELQUIN_TARGET STREQUAL "host")
    set(_velquin_required REQUIRED)
  else()
    set(_velquin_required "")
  endif()
  foreach(_velquin_dep DIRECTFB:directfb FREETYPE:freetype2 LIBOTF:libotf LIBPNG:libpng ZLIB:zlib)
    string(REPLACE ":" ";" _velquin_dep "${_velquin_dep}")
    list(GET _velquin_dep 0 _velquin_prefix)
    list(GET _velquin_dep 1 _velquin_module)
    pkg_check_modules(${_velquin_prefix} ${_velquin_required} QUIET IMPORTED_TARGET GLOBAL ${_velquin_module})
    if(NOT TARGET PkgConfig::${_velquin_prefix})
      message(STATUS "${VELQUIN_TARGET}: no ${_velquin_module}; what needs PkgConfig::${_velquin_prefix} is skipped")
    endif()
  endforeach()
  # MD5 from libiberty's static archive (no shared form exists); GnuMd5.h
  # declares the routines the settings store uses.
  if(NOT TARGET velquin_md5)
    find_library(VELQUIN_LIBIBERTY NAMES libiberty.a)
    if(NOT VELQUIN_LIBIBERTY)
      message(FATAL_ERROR "libiberty.a not found (Debian package libiberty-dev)")
    endif()
    add_library(velquin_md5 INTERFACE IMPORTED GLOBAL)
    target_link_libraries(velquin_md5 INTERFACE ${VELQUIN_LIBIBERTY})
  endif()
  if(TARGET PkgConfig::FREETYPE AND NOT TARGET velquin_freetype_static)
    add_library(velquin_freetype_static INTERFACE IMPORTED GLOBAL)
    target_include_directories(velquin_freetype_static INTERFACE ${FREETYPE_STATIC_INCLUDE_DIRS})
    foreach(_velquin_lib ${FREETYPE_STATIC_LIBRARIES})
      # The C library's own parts (libm) stay as they are linked otherwise.
      unset(VELQUIN_STATIC_${_velquin_lib})
      if(NOT _velquin_lib MATCHES "^(c|m|dl|rt|pthread)$")
        find_library(VELQUIN_STATIC_${_velquin_lib} NAMES lib${_velquin_lib}.a
                     HINTS ${FREETYPE_STATIC_LIBRARY_DIRS} NO_CACHE)
      endif()
      if(VELQUIN_STATIC_${_velquin_lib})
        target_link_libraries(velquin_freetype_static INTERFACE ${VELQUIN_STATIC_${_velquin_lib}})
      else()
        target_link_libraries(velquin_freetype_static INTERFACE ${_velquin_lib})
      endif()
    endforeach()
  endif()
endmacro()

# velquin_requires(<targets>...)
# First line of an area's or test folder's CMakeLists.txt (or .cmake part):
# when one of these targets does not exist in this build (a dependency the
# target's sysroot does not give, or an area skipped for that reason), the
# rest of the file is skipped with a note, and the build goes on without it.
macro(velquin_requires)
  foreach(_velquin_dep ${ARGN})
    if(NOT TARGET ${_velquin_dep})
      message(STATUS "${VELQUIN_TARGET}: skipped ${CMAKE_CURRENT_LIST_FILE} (no ${_velquin_dep})")
      return()
    endif()
  endforeach()
endmacro()

# DirectFB finds its system, window manager and image providers by reading
# its module folder, which comes back empty under qemu-user; a module linked
# into the program registers itself when the program starts instead. So in
# cross builds every executable of tests/ and sim/ (test programs, stand-ins
# run by tests) that links DirectFB also links these modules of the target's
# sysroot (folders of its "moduledir"): the headless "dummy" system, the
# default window manager and the image providers of the files the library
# hands to DirectFB (DG_DrawBitmap): BMP (libdirectfb-extra) and PNG (the
# edit box's resource images). The shipped library and programs do not.
set(VELQUIN_DIRECTFB_MODULES
    systems/libdirectfb_dummy.so
    wm/libdirectfbwm_default.so
    interfaces/IDirectFBImageProvider/libidirectfbimageprovider_bmp.so
    interfaces/IDirectFBImageProvider/libidirectfbimageprovider_png.so)
if(CMAKE_CROSSCOMPILING)
  # Once the whole tree is read, when every link library is known.
  cmake_language(DEFER CALL _velquin_link_directfb_modules ${PROJECT_SOURCE_DIR})
endif()
function(_velquin_link_directfb_modules dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(source ${target} SOURCE_DIR)
    file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
    if(type STREQUAL "EXECUTABLE" AND source MATCHES "^(tests|sim)(/|$)")
      # Library paths and imported target names (PkgConfig::DIRECTFB, ++dfb).
      velquin_links_matching(dfb ${target} MATCHING "directfb|::dfb$")
      if(dfb)
        _velquin_directfb_modules(modules folders)
        # Needed although no symbol of theirs is used: loading registers them.
        target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" ${modules}
                            "LINKER:--pop-state")
        set_property(TARGET ${target} APPEND PROPERTY BUILD_RPATH ${folders})
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    _velquin_link_directfb_modules(${subdir})
  endforeach()
endfunction()
# Sets <modules> to the sysroot's files of VELQUIN_DIRECTFB_MODULES and
# <folders> to their folders on the target, where the emulator finds them in
# the sysroot.
function(_velquin_directfb_modules modules folders)
  pkg_get_variable(moduledir directfb-internal moduledir)
  if(NOT moduledir OR NOT IS_DIRECTORY "${moduledir}")
    message(FATAL_ERROR "${VELQUIN_TARGET}: no DirectFB module folder in the sysroot (directfb-internal.pc): run scripts/cross")
  endif()
  # pkg-config prefixes its answer with the sysroot.
  string(LENGTH "${VELQUIN_SYSROOT}" n)
  string(SUBSTRING "${moduledir}" 0 ${n} head)
  set(targetdir "${moduledir}")
  if(head STREQUAL VELQUIN_SYSROOT)
    string(SUBSTRING "${moduledir}" ${n} -1 targetdir)
  endif()
  set(files "")
  set(dirs "")
  foreach(module ${VELQUIN_DIRECTFB_MODULES})
    if(NOT EXISTS ${moduledir}/${module})
      message(FATAL_ERROR "${VELQUIN_TARGET}: ${moduledir}/${module} is missing: run scripts/cross")
    endif()
    list(APPEND files ${moduledir}/${module})
    get_filename_component(folder ${targetdir}/${module} DIRECTORY)
    list(APPEND dirs ${folder})
  endforeach()
  set(${modules} ${files} PARENT_SCOPE)
  set(${folders} ${dirs} PARENT_SCOPE)
endfunction()

# velquin_links_matching(<var> <link items> MATCHING <regex>): sets <var> to
# the first link item, reached directly or through the link libraries of the
# targets named, whose lower-case text matches <regex>; else to "".
function(velquin_links_matching var)
  cmake_parse_arguments(A "" "MATCHING" "" ${ARGN})
  set(queue ${A_UNPARSED_ARGUMENTS})
  set(seen "")
  while(queue)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    string(TOLOWER "${item}" lower)
    if(lower MATCHES "${A_MATCHING}")
      set(${var} ${item} PARENT_SCOPE)
      return()
    endif()
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    foreach(property INTERFACE_LINK_LIBRARIES LINK_LIBRARIES)
      get_target_property(deps ${item} ${property})
      if(deps)
        list(APPEND queue ${deps})
      endif()
    endforeach()
  endwhile()
  set(${var} "" PARENT_SCOPE)
endfunction()
