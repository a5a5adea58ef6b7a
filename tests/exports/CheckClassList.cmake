# Run by the test exports/class-list: the public-class lister on headers of
# known shapes lists exactly the expected classes.
#   cmake -DPYTHON=... -DLISTER=... -DINCLUDE=... -DEXPECTED=... -DOUT=... -P CheckClassList.cmake
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${PYTHON} ${LISTER} ${INCLUDE} ${OUT}/classes.txt ${OUT}/Classes.h
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${LISTER} failed on ${INCLUDE}")
endif()
file(READ ${EXPECTED} expected)
file(READ ${OUT}/classes.txt listed)
if(NOT listed STREQUAL expected)
  message(FATAL_ERROR "classes listed:\n${listed}\nexpected:\n${expected}")
endif()
