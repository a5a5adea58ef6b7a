# Run by the build (target velquin_fuzz_coverage_ignore): fails when an entry
# of the fuzz build's coverage ignore list (cmake/FuzzCoverageIgnore.txt)
# names no function that the sources define, so that a renamed or removed
# function cannot leave the list naming nothing.
#   cmake -DLIST=<file> "-DSOURCES=<folder>;..." [-DSTAMP=<file>] -P CheckFuzzCoverageIgnore.cmake
# An entry is "fun:*<name>*": the stars stand for the mangling around the
# name (namespaces, parameter types); <name> is a function's own name, in
# which a further "*" stands for any part of an identifier. A definition is
# a line that starts with the return type and reaches the function's "{"
# with no ";" on the way (a declaration or a call does not); indented (a
# member defined in its class), the name follows a space, "*" or "&" and
# the line is no statement (return, throw, ...). Comments and code under
# "#if 0" are no definitions.
cmake_policy(VERSION 3.25)

if(NOT EXISTS "${LIST}")
  message(FATAL_ERROR "${LIST}: no such list")
endif()
set(files "")
foreach(dir ${SOURCES})
  file(GLOB_RECURSE found "${dir}/*.cpp" "${dir}/*.cc" "${dir}/*.c" "${dir}/*.h")
  list(APPEND files ${found})
endforeach()
if(NOT files)
  message(FATAL_ERROR "no source file under ${SOURCES}")
endif()

# Each source's text without its comments and the code "#if 0" leaves out
# (up to its #else, #elif or #endif), with a line break before it so a
# definition on its first line is found like any other. (The ends of block
# comments and of those blocks become single characters, so that the
# patterns that remove them repeat no group.)
string(ASCII 1 comment_open)
string(ASCII 2 comment_close)
string(ASCII 3 if0)
string(ASCII 4 endif)
set(n 0)
foreach(f ${files})
  file(READ "${f}" text)
  set(text "\n${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REPLACE "/*" "${comment_open}" text "${text}")
  string(REPLACE "*/" "${comment_close}" text "${text}")
  string(REGEX REPLACE "${comment_open}[^${comment_close}]*${comment_close}" " " text "${text}")
  string(REGEX REPLACE "\n#[ \t]*if[ \t]+0([^0-9A-Za-z_])" "\n${if0}\\1" text "${text}")
  string(REGEX REPLACE "\n#[ \t]*(else|elif|endif)" "\n${endif}" text "${text}")
  string(REGEX REPLACE "${if0}[^${endif}]*${endif}" "" text "${text}")
  set(text_${n} "${text}")
  math(EXPR n "${n} + 1")
endforeach()
math(EXPR last "${n} - 1")

file(STRINGS "${LIST}" lines)
set(stale "")
foreach(line ${lines})
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^fun:\\*([A-Za-z_][A-Za-z0-9_*]*[A-Za-z0-9_])\\*$")
    message(FATAL_ERROR "${LIST}: \"${line}\" is not of the form fun:*<function name>*")
  endif()
  set(name "${CMAKE_MATCH_1}")
  string(REPLACE "*" "[A-Za-z0-9_]*" name_regex "${name}")
  set(defined "")
  foreach(k RANGE ${last})
    if(text_${k} MATCHES "\n[A-Za-z_][^\n;{}()=]*[ *&:]${name_regex}\\([^;{]*{")
      list(GET files ${k} defined)
      break()
    endif()
    string(REGEX MATCHALL "\n[ \t]+[A-Za-z_][^\n;{}()=]*[ *&]${name_regex}\\([^;{]*{" indented "${text_${k}}")
    foreach(candidate ${indented})
      if(NOT candidate MATCHES "^\n[ \t]+(return|throw|new|delete|else|case|goto|co_return|co_yield)[^A-Za-z0-9_]")
        list(GET files ${k} defined)
        break()
      endif()
    endforeach()
    if(defined)
      break()
    endif()
  endforeach()
  if(NOT defined)
    list(APPEND stale "${line}")
  endif()
endforeach()

if(stale)
  list(JOIN stale "\n  " stale)
  message(FATAL_ERROR "${LIST}: entries naming no function the sources define "
                      "(rename or remove them with the function):\n  ${stale}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
