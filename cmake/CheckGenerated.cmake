# Run by the tests <area>/generated (velquin_generated): regenerates an
# area's generated code into the build tree and fails on any difference with
# the committed files, a file missing or a file left over included.
#   cmake -DPYTHON=... -DGENERATOR=... [-DDATA=...] -DFRESH=dir;... -DCOMMITTED=dir;... -P CheckGenerated.cmake
foreach(dir ${FRESH})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
endforeach()
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${DATA} ${FRESH} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${rc})")
endif()
foreach(fresh_dir committed_dir IN ZIP_LISTS FRESH COMMITTED)
  file(GLOB fresh RELATIVE ${fresh_dir} ${fresh_dir}/*)
  file(GLOB committed RELATIVE ${committed_dir} ${committed_dir}/*)
  list(SORT fresh)
  list(SORT committed)
  if(NOT fresh STREQUAL committed)
    message(FATAL_ERROR "${committed_dir}: committed [${committed}], generator makes [${fresh}]")
  endif()
  foreach(f ${fresh})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${fresh_dir}/${f} ${committed_dir}/${f}
                    RESULT_VARIABLE diff)
    if(NOT diff EQUAL 0)
      message(FATAL_ERROR "${committed_dir}/${f} differs from a fresh run of ${GENERATOR}")
    endif()
  endforeach()
  message(STATUS "${committed_dir}: ${fresh} as generated")
endforeach()
