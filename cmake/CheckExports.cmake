# Run by the test exports/names: compares the names a built libVelquin2.so
# exports (nm -D --defined-only) with libVelquin2/exports/exported_names.txt,
# and checks that every vtable, typeinfo and typeinfo name of a class of the
# public headers that the library defines is exported: a host class derived
# from such a class, or a dynamic_cast to it, needs them.
#   cmake -DNM=... -DLIBRARY=... -DLIST=... -DMODEL=lp64|ilp32 -DCLASSES=... -P CheckExports.cmake
# CLASSES: the public headers' classes, one a line, mangled name first
# (tools/exports/public_classes.py).
cmake_policy(VERSION 3.25)

# The names nm lists (with the extra options given) that end a line as `pattern` (its first
# group) matches, into `var`.
function(defined_names var pattern)
  execute_process(COMMAND ${NM} ${ARGN} --defined-only ${LIBRARY} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} ${ARGN} cannot read ${LIBRARY}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  set(names "")
  foreach(line ${lines})
    if(line MATCHES "${pattern}")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${var} ${names} PARENT_SCOPE)
endfunction()

defined_names(exported "([^ ]+)$" -D)
file(STRINGS ${LIST} entries)
set(listed "")
set(optional "")
foreach(entry ${entries})
  if(entry MATCHES "^#" OR entry STREQUAL "")
    continue()
  elseif(entry MATCHES "^if-defined (.+)$")
    list(APPEND optional ${CMAKE_MATCH_1})
  elseif(entry MATCHES "^(lp64|ilp32) (.+)$")
    if(CMAKE_MATCH_1 STREQUAL MODEL)
      list(APPEND listed ${CMAKE_MATCH_2})
    endif()
  else()
    list(APPEND listed ${entry})
  endif()
endforeach()
set(missing ${listed})
list(REMOVE_ITEM missing ${exported})
set(extra ${exported})
list(REMOVE_ITEM extra ${listed} ${optional})
if(missing OR extra)
  list(JOIN missing "\n  " missing)
  list(JOIN extra "\n  " extra)
  message(FATAL_ERROR "${LIBRARY} (${MODEL}):\nlisted, not exported:\n  ${missing}\nexported, not listed:\n  ${extra}")
endif()

# Every name the library defines, hidden ones included (the link makes
# unlisted names local; they stay in its symbol table).
defined_names(defined " (_ZT[VIS][^ ]+)$")
if(NOT defined)
  message(FATAL_ERROR "${LIBRARY} has no class data in its symbol table (stripped?): hidden vtables cannot be told")
endif()
file(STRINGS ${CLASSES} classes)
set(hidden "")
foreach(class ${classes})
  string(REGEX MATCH "^([^ ]+) ([^ ]+)" _ "${class}")
  foreach(kind V I S)
    set(name _ZT${kind}${CMAKE_MATCH_1})
    if(name IN_LIST defined AND NOT name IN_LIST exported)
      list(APPEND hidden "${name} (${CMAKE_MATCH_2})")
    endif()
  endforeach()
endforeach()
if(hidden)
  list(JOIN hidden "\n  " hidden)
  message(FATAL_ERROR "${LIBRARY} (${MODEL}): class data of public classes defined but not exported "
                      "(list them in exported_names.txt):\n  ${hidden}")
endif()

list(LENGTH listed n)
message(STATUS "${LIBRARY} exports the ${n} listed names (${MODEL})")
