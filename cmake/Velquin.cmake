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
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/Include)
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
# calloc pass through the RPC model, which finds result blocks by them.
set(VELQUIN_WRAPPED_CALLS open open64 close ioctl mmap mmap64 munmap read write malloc calloc)
function(velquin_link_simulated target)
  foreach(f ${VELQUIN_WRAPPED_CALLS})
    target_link_options(${target} PRIVATE "LINKER:--wrap=${f}")
  endforeach()
  target_link_libraries(${target} PRIVATE sim_devices)
endfunction()
