# Run by the test install/prefix: installs the build into a fresh prefix,
# checks what is there, and builds and runs a small host program against it
# through its pkg-config file (the host's services from the stand-in host).
#   cmake -DBUILD=... -DPREFIX=... -DLIBDIR=... -DBINDIR=... -DINCLUDEDIR=... -DCXX=... -DFLAGS=...
#         -DMAIN=... -DOBJECTS=... -DNM=... -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
foreach(f ${LIBDIR}/libVelquin2.so ${LIBDIR}/pkgconfig/velquin2.pc ${BINDIR}/execute
          ${INCLUDEDIR}/Platform_Lib/HResult.h ${INCLUDEDIR}/Platform_Lib/Graphics/Scale.h
          ${INCLUDEDIR}/Platform_Lib/Graphics/DirectGraphicsOnBoard3.h)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
execute_process(COMMAND readelf -d ${PREFIX}/${LIBDIR}/libVelquin2.so OUTPUT_VARIABLE dynamic)
if(NOT dynamic MATCHES "soname: \\[libVelquin2.so\\]")
  message(FATAL_ERROR "installed library has no soname libVelquin2.so:\n${dynamic}")
endif()

set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs velquin2 OUTPUT_VARIABLE pc RESULT_VARIABLE rc
                ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find velquin2: ${err}")
endif()
separate_arguments(pc UNIX_COMMAND "${pc}")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
set(program ${PREFIX}/host_program)
execute_process(
  COMMAND ${CXX} ${flags} -o ${program} ${MAIN} ${OBJECTS} ${pc} -Wl,-rpath,${PREFIX}/${LIBDIR} -pthread
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "host program does not build against the prefix:\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_BIND_NOW=1 ${program}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
# Intersection of {0,0,100,50} and {40,10,200,200}; 100 scaled by 1920/1280.
if(NOT rc EQUAL 0 OR NOT out STREQUAL "40 10 60 40 150\n")
  message(FATAL_ERROR "host program: ${rc}\n${out}\n${err}")
endif()
execute_process(COMMAND ldd ${program} OUTPUT_VARIABLE deps)
if(NOT deps MATCHES "libVelquin2.so => ${PREFIX}/")
  message(FATAL_ERROR "host program does not load the installed library:\n${deps}")
endif()
