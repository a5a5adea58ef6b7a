# Test helpers. Every test process runs through the isolating launcher (a
# private mount and IPC namespace with its own /tmp, /usr/local/etc, /sys and
# /proc/cpuinfo), so product code keeps its literal absolute paths. So does
# every benchmark program (bench/RunIsolated.cpp).

include_guard(GLOBAL)

# (Cached: the benchmarks, in a folder of their own, start under it too.)
set(VELQUIN_LAUNCHER ${PROJECT_BINARY_DIR}/isolate CACHE INTERNAL "the isolating launcher")
configure_file(${PROJECT_SOURCE_DIR}/tests/isolate.in ${VELQUIN_LAUNCHER} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Cross builds prepend their emulator (qemu) after the launcher.
set(VELQUIN_TEST_EMULATOR ${VELQUIN_LAUNCHER} ${VELQUIN_EMULATOR})

# velquin_test(<area> SOURCES ... [LIBS ...] [LABELS ...] [SHARDS n] [SIMULATED])
# One GoogleTest executable per area, named test_<area>, registered as n CTest
# tests <area>/k (GoogleTest shards, so CTest runs them in parallel), labelled
# <area> plus LABELS (default: unit). SIMULATED links the device wrappers so
# the product objects reach the models of sim/devices.
function(velquin_test area)
  cmake_parse_arguments(A "SIMULATED" "SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  if(NOT A_SHARDS)
    set(A_SHARDS 1)
  endif()
  set(t test_${area})
  add_executable(${t} ${A_SOURCES})
  # The program's own code, the cases and their checks, is optimised at -O1
  # (the product's objects it links keep the build type's level): the test
  # programs take most of a build's compile time, and -O2 would only make
  # the checks' expansions longer to compile.
  target_compile_options(${t} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)
  target_link_libraries(${t} PRIVATE ${A_LIBS} velquin_test_support GTest::gtest GTest::gmock Threads::Threads)
  if(A_SIMULATED)
    velquin_link_simulated(${t})
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Starts target programs (death tests' re-runs) through the emulator.
    target_link_libraries(${t} PRIVATE velquin_exec_through_emulator)
  endif()
  set_target_properties(${t} PROPERTIES CROSSCOMPILING_EMULATOR "${VELQUIN_TEST_EMULATOR}")
  math(EXPR last "${A_SHARDS} - 1")
  foreach(k RANGE ${last})
    add_test(NAME ${area}/${k} COMMAND ${t} --gtest_color=no)
    set_tests_properties(${area}/${k} PROPERTIES
      LABELS "${area};${A_LABELS}"
      TIMEOUT 600
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${k}")
  endforeach()
endfunction()

# velquin_program_path(<var> <target>)
# Sets <var> to the path by which a test runs the program <target> itself
# (testing_support::RunProgram): its file in host builds; in cross builds a
# small script next to it that runs it under ${VELQUIN_EMULATOR}.
function(velquin_program_path var target)
  if(VELQUIN_EMULATOR)
    set(path ${CMAKE_CURRENT_BINARY_DIR}/${target}.emulated)
    list(JOIN VELQUIN_EMULATOR "\" \"" emulator)
    file(GENERATE OUTPUT ${path}
      CONTENT "#!/bin/sh\nexec \"${emulator}\" \"$<TARGET_FILE:${target}>\" \"\$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    set(path $<TARGET_FILE:${target}>)
  endif()
  set(${var} ${path} PARENT_SCOPE)
endfunction()

# velquin_fuzzer(<name> SOURCES ... [LIBS ...] [SIMULATED])
# A file that defines LLVMFuzzerTestOneInput, beside its area's tests (whose
# folder is on its include path). With VELQUIN_FUZZ (clang) it becomes the
# libFuzzer program tests/fuzz/fuzz_<name> of the build tree, where
# scripts/fuzz runs it. In every build it also becomes the test
# replay_<name>, which runs every input kept in tests/fuzz/<name>/ (the seed
# corpus and the crash inputs kept) through the same function.
function(velquin_fuzzer name)
  cmake_parse_arguments(A "SIMULATED" "" "SOURCES;LIBS" ${ARGN})
  set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/${name})
  set(programs replay_${name})
  add_executable(replay_${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
  set_target_properties(replay_${name} PROPERTIES CROSSCOMPILING_EMULATOR "${VELQUIN_TEST_EMULATOR}")
  add_test(NAME replay_${name} COMMAND replay_${name} ${corpus})
  set_tests_properties(replay_${name} PROPERTIES LABELS "fuzz;unit" TIMEOUT 300)
  if(VELQUIN_FUZZ)
    add_executable(fuzz_${name} ${A_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests/fuzz)
    list(APPEND programs fuzz_${name})
    # scripts/fuzz builds this target only: every fuzz program, and the
    # build tree's resources and dictionaries, which some of them read.
    if(NOT TARGET velquin_fuzzers)
      add_custom_target(velquin_fuzzers)
      add_dependencies(velquin_fuzzers velquin_fuzz_coverage_ignore)
      foreach(data velquin_resource_dir velquin_dictionaries)
        if(TARGET ${data})
          add_dependencies(velquin_fuzzers ${data})
        endif()
      endforeach()
    endif()
    add_dependencies(velquin_fuzzers fuzz_${name})
  endif()
  foreach(t ${programs})
    target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${t} PRIVATE ${A_LIBS})
    if(A_SIMULATED)
      velquin_link_simulated(${t})
    endif()
  endforeach()
endfunction()

# velquin_generated(<area> GENERATOR <script> [ARGS ...] [DATA <dir>] OUTPUT <dir>...)
# An area's table data (DATA, its data/ folder) expanded by a generator under
# tools/<area>/ into committed code (OUTPUT, its generated/ folder; a second
# folder for what only tests use). Run as "GENERATOR [ARGS] [DATA] OUTPUT...". The
# test <area>/generated regenerates into the build tree and fails on any
# difference. To regenerate the committed files, run the generator with the
# source folders.
function(velquin_generated area)
  cmake_parse_arguments(A "" "GENERATOR;DATA" "OUTPUT;ARGS" ${ARGN})
  set(fresh "")
  set(i 0)
  foreach(dir ${A_OUTPUT})
    list(APPEND fresh ${PROJECT_BINARY_DIR}/generated/${area}/${i})
    math(EXPR i "${i} + 1")
  endforeach()
  add_test(NAME ${area}/generated
    COMMAND ${CMAKE_COMMAND} -DPYTHON=${Python3_EXECUTABLE} -DGENERATOR=${A_GENERATOR}
            "-DARGS=${A_ARGS}" -DDATA=${A_DATA}
            "-DFRESH=${fresh}" "-DCOMMITTED=${A_OUTPUT}" -P ${PROJECT_SOURCE_DIR}/cmake/CheckGenerated.cmake)
  set_tests_properties(${area}/generated PROPERTIES LABELS "${area};unit")
endfunction()
