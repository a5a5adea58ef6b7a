# Links the stand-in host against libVelquin2.so refusing undefined symbols
# in the library (kept even when main uses none of it), then runs it with
# immediate binding (through EMULATOR, the target's qemu, in target builds).
get_filename_component(libdir ${LIBRARY} DIRECTORY)
# The program linked under a name of this run's own (two runs of a tree's
# suites at once would write one file while the other runs it), removed
# after.
execute_process(COMMAND mktemp ${OUT}.XXXXXX OUTPUT_VARIABLE OUT RESULT_VARIABLE rc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "no file made beside ${OUT} (${rc})")
endif()
execute_process(COMMAND nm -D --undefined-only ${LIBRARY} OUTPUT_VARIABLE undefined)
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
execute_process(
  COMMAND ${CXX} ${flags} -o ${OUT} ${MAIN} ${OBJECTS} -Wl,--no-as-needed ${LIBRARY}
          -Wl,--no-allow-shlib-undefined -Wl,-rpath,${libdir} -pthread
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "libVelquin2.so leaves symbols the host stand-in does not define:\n${err}\n"
                      "Undefined in the library:\n${undefined}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_BIND_NOW=1 ${EMULATOR} ${OUT}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE ${OUT})
if(NOT rc EQUAL 0 OR NOT out MATCHES "host link ok")
  message(FATAL_ERROR "host program does not load: ${rc}\n${out}\n${err}")
endif()
