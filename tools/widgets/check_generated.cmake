# Regenerates the toolkit tables into OUT and fails on any difference
# with the committed files in SRC/libVelquin2/widgets/generated.
#   cmake -DPYTHON=... -DSRC=... -DOUT=... -P check_generated.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(
  COMMAND ${PYTHON} ${SRC}/tools/widgets/gen_widgets.py ${SRC}/libVelquin2/widgets/data ${OUT}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gen_widgets.py failed (${rc})")
endif()
file(GLOB fresh RELATIVE ${OUT} ${OUT}/*)
file(GLOB committed RELATIVE ${SRC}/libVelquin2/widgets/generated ${SRC}/libVelquin2/widgets/generated/*)
list(SORT fresh)
list(SORT committed)
if(NOT fresh STREQUAL committed)
  message(FATAL_ERROR "generated file set differs: fresh [${fresh}] committed [${committed}]")
endif()
foreach(f ${fresh})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${f} ${SRC}/libVelquin2/widgets/generated/${f}
                  RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${f} differs from a fresh generation: run tools/widgets/gen_widgets.py")
  endif()
endforeach()
message(STATUS "generated toolkit tables match (${fresh})")
