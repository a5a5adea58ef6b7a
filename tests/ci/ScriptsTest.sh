#!/usr/bin/env bash
# The project's own checks fail when they would check nothing:
#   ScriptsTest.sh <source dir> <work dir> suites|fuzz|stages|ignorelist|format|demo|args [launcher]
# suites: scripts/suites on a small CMake project of its own (real ctest:
#   suites that fail, crash, time out; serial suites alone, beside others,
#   in a working folder of their own, and run once), with a ctest whose
#   listing fails, is garbled, lists no test or lists a suite ctest then does
#   not find, a folder never configured, no folder named, the help, regular
#   expressions ctest cannot compile, a suite taken out of a tree's
#   CMakeLists.txt, and the ctest options it documents (an unknown one runs
#   nothing);
# fuzz: scripts/fuzz --no-build with no target, one that passes, ones that
#   fail (keeping an input, keeping none, or before running any), hang on
#   an input (bounded: a time-out kept as an input), are
#   killed, or end with status 0 having reported an error or run no input;
# stages: scripts/stages.bash with stages that pass, fail, and whose shells are
#   killed (the run must end, naming them), and a table without a result;
#   scripts/test, its stages' scripts stand-ins, with each kind of stage
#   failing, and what it asked of them taken by the scripts themselves;
# ignorelist: cmake/CheckFuzzCoverageIgnore.cmake on a small source tree;
# format: scripts/format --check in a small repository, with no source in it,
#   and with names git quotes;
# demo: scripts/demo in a tree of stand-ins (the build's isolating launcher
#   given), with each of its steps failing.
# args: every script, in a copy of the source tree, asked for its help and
#   given what it does not take: its usage, or one line naming what it
#   refuses, and nothing installed, built, formatted or written; run by sh
#   too; scripts/test with fuzz seconds (VELQUIN_FUZZ_SECONDS) scripts/fuzz
#   would refuse; each script with job counts (VELQUIN_JOBS and the others)
#   it refuses, and with those it takes.
# Each case prints "ok" or "FAILED" with what it saw; the last line counts them.
set -uo pipefail
src="$1"
group="$3"
# A folder of this run's own, beside the others of <work dir> (two runs of a
# tree's suites at once share no file), removed once every case passed; a
# failing run's is kept to be read.
mkdir -p "$(dirname "$2")"
work="$(mktemp -d "$2.XXXXXX")" || exit 2
passed=0
failed=0
# The scripts' settings come from each case alone, not from the run that
# started this one (scripts/cross, say, sets VELQUIN_ALONE_FIRST=0).
unset VELQUIN_ALONE_FIRST VELQUIN_JOBS VELQUIN_TEST_JOBS VELQUIN_FUZZ_JOBS VELQUIN_STAGE_JOBS

# expect <case> <wanted exit: 0|nonzero|a status> <text the output must hold, or ""> -- <command...>
# The command runs with a bound (a hang fails the case) and its standard
# output and error together are kept in $work/<case>.out.
expect() {
  local name="$1" want="$2" text="$3"
  shift 4
  local out="$work/$name.out" rc=0
  timeout 300 "$@" >"$out" 2>&1 </dev/null || rc=$?
  local why=""
  if [ "$rc" = 124 ]; then
    why="did not end within 300 s"
  elif [ "$want" = nonzero ] && [ "$rc" = 0 ]; then
    why="exit 0, wanted a failure"
  elif [ "$want" != nonzero ] && [ "$rc" != "$want" ]; then
    why="exit $rc, wanted $want"
  # (runs of white space compared as one: cmake wraps its messages at word
  # breaks)
  elif [ -n "$text" ] && ! tr -s ' \t\n' '   ' <"$out" | grep -qF -- "$(printf '%s' "$text" | tr -s ' \t' '  ')"; then
    why="no \"$text\" in the output"
  fi
  if [ -z "$why" ]; then
    echo "ok      $name (exit $rc)"
    passed=$((passed + 1))
  else
    echo "FAILED  $name: $why; output:"
    sed 's/^/    | /' "$out"
    failed=$((failed + 1))
  fi
}

# lines <case> <count>: the output of an earlier case has that many lines
# (a fault told in one line, say).
lines() {
  local name="$1" want="$2" got
  got="$(wc -l <"$work/$name.out")"
  if [ "$got" = "$want" ]; then
    echo "ok      $name: $want lines"
    passed=$((passed + 1))
  else
    echo "FAILED  $name: $got lines, wanted $want"
    failed=$((failed + 1))
  fi
}

# holds <case> <text the output of an earlier case must hold>
holds() {
  local name="$1" text="$2"
  if grep -qF -- "$text" "$work/$name.out"; then
    echo "ok      $name: \"$text\""
    passed=$((passed + 1))
  else
    echo "FAILED  $name: no \"$text\" in the output"
    failed=$((failed + 1))
  fi
}

# refute <case> <text the output of an earlier case must not hold>
refute() {
  local name="$1" text="$2"
  if grep -qF -- "$text" "$work/$name.out"; then
    echo "FAILED  $name: \"$text\" in the output"
    failed=$((failed + 1))
  else
    echo "ok      $name: no \"$text\""
    passed=$((passed + 1))
  fi
}

# A ctest stand-in first in PATH: its listing (--show-only) does what
# $1 says; any other call goes to the real ctest.
fake_ctest() {
  local bin="$work/bin-$1"
  mkdir -p "$bin"
  cat >"$bin/ctest" <<EOF
#!/bin/sh
for a in "\$@"; do
  case "\$a" in --show-only*)
    case "$1" in
      fails) echo "ctest: cannot list" >&2; exit 2 ;;
      garbled) echo "not a listing"; exit 0 ;;
      empty) echo '{"kind": "ctestInfo", "version": {"major": 1, "minor": 0}, "tests": []}'; exit 0 ;;
      # A suite the tree does not have: the run that follows finds none.
      ghost-serial|ghost-other)
        serial=false; [ "$1" = ghost-serial ] && serial=true
        echo '{"kind": "ctestInfo", "version": {"major": 1, "minor": 0}, "tests": [{"name": "ghost",' \
          '"command": ["/bin/true"], "properties": [{"name": "RUN_SERIAL", "value": '"\$serial"'}]}]}'
        exit 0 ;;
    esac ;;
  esac
done
exec $(command -v ctest) "\$@"
EOF
  chmod +x "$bin/ctest"
  echo "$bin"
}

group_suites() {
  # Tests "quick" and "alone" (run serially) labelled tsan, "other"
  # unlabelled and failing, and more, each with a label of its own. No
  # compiler: the build has nothing to do.
  local project="$work/project" tree="$work/tree"
  mkdir -p "$project"
  cat >"$project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(suites_check NONE)
enable_testing()
add_test(NAME quick COMMAND ${CMAKE_COMMAND} -E true)
add_test(NAME alone COMMAND ${CMAKE_COMMAND} -E true)
add_test(NAME other COMMAND ${CMAKE_COMMAND} -E false)
set_tests_properties(quick alone PROPERTIES LABELS tsan)
set_tests_properties(alone PROPERTIES RUN_SERIAL TRUE)
# A tool of the system given a folder of the build tree: no program to build.
add_test(NAME workdir COMMAND ${CMAKE_COMMAND} -E true ${CMAKE_BINARY_DIR}/work)
set_tests_properties(workdir PROPERTIES LABELS args)
# A serial suite that dies of a signal, one that outlives its time.
add_test(NAME crashes COMMAND sh -c "kill -SEGV \$\$")
set_tests_properties(crashes PROPERTIES LABELS crashes RUN_SERIAL TRUE)
add_test(NAME slow COMMAND sh -c "sleep 30")
set_tests_properties(slow PROPERTIES LABELS slow TIMEOUT 1)
# A serial suite that runs in a folder of its own, outside the test files'.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/elsewhere)
add_test(NAME apart COMMAND sh -c "test \"\$(pwd)\" = ${CMAKE_BINARY_DIR}/elsewhere")
set_tests_properties(apart PROPERTIES LABELS apart RUN_SERIAL TRUE WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/elsewhere)
# As cross builds run a program: the launcher, the emulator with its options,
# then the program, which passes once its target was built.
set(stubs isolate qemu-stub program)
file(WRITE ${CMAKE_BINARY_DIR}/isolate "#!/bin/sh\nexec \"$@\"\n")
file(WRITE ${CMAKE_BINARY_DIR}/qemu-stub "#!/bin/sh\nshift 2\nexec \"$@\"\n")
file(WRITE ${CMAKE_BINARY_DIR}/program "#!/bin/sh\ntest -f ${CMAKE_BINARY_DIR}/program-built\n")
foreach(stub ${stubs})
  file(CHMOD ${CMAKE_BINARY_DIR}/${stub} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()
add_custom_target(program COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/program-built)
add_test(NAME emulated COMMAND ${CMAKE_BINARY_DIR}/isolate ${CMAKE_BINARY_DIR}/qemu-stub -L /
                               ${CMAKE_BINARY_DIR}/program)
set_tests_properties(emulated PROPERTIES LABELS emulated)
# A serial suite that records each of its runs, beside another of its label.
add_test(NAME counted COMMAND sh -c "echo run >>${CMAKE_BINARY_DIR}/counted.runs")
add_test(NAME counted-beside COMMAND sh -c "echo run >>${CMAKE_BINARY_DIR}/counted-beside.runs")
set_tests_properties(counted counted-beside PROPERTIES LABELS counted)
set_tests_properties(counted PROPERTIES RUN_SERIAL TRUE)
EOF
  cmake -S "$project" -B "$tree" >/dev/null || { echo "FAILED  the small project does not configure"; failed=$((failed + 1)); return; }
  local suites="$src/scripts/suites"
  export VELQUIN_JOBS=1 VELQUIN_TEST_JOBS=2

  expect listing-fails nonzero "cannot list the suites" -- env PATH="$(fake_ctest fails):$PATH" "$suites" "$tree"
  expect listing-garbled nonzero "cannot be read" -- env PATH="$(fake_ctest garbled):$PATH" "$suites" "$tree"
  lines listing-garbled 1
  expect listing-empty nonzero "no suite of" -- env PATH="$(fake_ctest empty):$PATH" "$suites" "$tree"
  expect no-such-tree nonzero "cannot list the suites" -- "$suites" "$work/absent"
  # No tree named: one line of what it takes. The help: the header.
  expect no-tree-named nonzero "scripts/suites: no build tree named; usage: scripts/suites <dir> [ctest options...]" -- "$suites"
  lines no-tree-named 1
  expect help 0 "Builds a configured tree and runs its suites: scripts/suites <dir> [ctest options...]" -- "$suites" --help
  holds help "Exits non-zero if the build or any suite fails."
  refute help "#"
  # A folder that was never configured, and regular expressions ctest cannot
  # compile (it says so, then goes on as if given none): one line each.
  mkdir -p "$work/unconfigured"
  expect unconfigured nonzero "unconfigured: it is not a configured build tree" -- "$suites" "$work/unconfigured"
  lines unconfigured 1
  expect bad-regex nonzero "a regular expression of \"ctest -R (\" is not valid: Unmatched parentheses." -- \
    "$suites" "$tree" -R '('
  lines bad-regex 1
  expect bad-exclusion nonzero "a regular expression of \"ctest -E [\" is not valid" -- "$suites" "$tree" -E '['
  lines bad-exclusion 1
  expect label-chooses-none nonzero "no suite of" -- "$suites" "$tree" -L no-such-label
  expect name-chooses-none nonzero "no suite of" -- "$suites" "$tree" -R '^absent$'
  # A label that chooses suites: they run (the serial one first, alone), the
  # others do not.
  expect label-tsan 0 "1 suites that run alone" -- "$suites" "$tree" -L tsan
  expect label-tsan 0 ": alone " -- "$suites" "$tree" -L tsan
  expect label-tsan 0 ": quick " -- "$suites" "$tree" -L tsan
  refute label-tsan ": other "
  # As the cross builds run it: the serial suites in the one ctest run.
  expect alone-last 0 ": alone " -- env VELQUIN_ALONE_FIRST=0 "$suites" "$tree" -L tsan
  # A suite whose arguments name the build tree: they are not its program.
  expect argument-in-tree 0 ": workdir " -- "$suites" "$tree" -L args
  # Under the launcher and an emulator: the program after them is built.
  expect emulated 0 ": emulated " -- "$suites" "$tree" -L emulated
  # Serial suites only: they run, and a failing one fails the run, named.
  expect serial-only 0 ": alone " -- "$suites" "$tree" -R '^alone$'
  expect serial-apart 0 ": apart " -- "$suites" "$tree" -L apart
  expect serial-crashes nonzero "crashes (SEGFAULT)" -- "$suites" "$tree" -L crashes
  expect serial-crashes nonzero "failed among the suites that ran alone: crashes" -- "$suites" "$tree" -L crashes
  refute serial-crashes "Usage"
  # A failing serial suite beside others that pass.
  expect serial-crashes-beside nonzero "failed among the suites that ran alone: crashes" -- \
    "$suites" "$tree" -L 'crashes|tsan'
  expect serial-crashes-beside nonzero ": quick " -- "$suites" "$tree" -L 'crashes|tsan'
  # A suite listed that ctest then does not find fails the run, in either ctest.
  expect no-tests-serial nonzero "No tests were found" -- env PATH="$(fake_ctest ghost-serial):$PATH" "$suites" "$tree" -R '^ghost$'
  expect no-tests-other nonzero "No tests were found" -- env PATH="$(fake_ctest ghost-other):$PATH" "$suites" "$tree" -R '^ghost$'
  expect times-out nonzero "slow (Timeout)" -- "$suites" "$tree" -L slow
  # A serial suite runs once, alone, not again in the parallel run of the
  # others; so it does when left to that run.
  local runs='rm -f "$1/counted.runs"; "$2" "$1" -L counted && echo "counted ran $(wc -l <"$1/counted.runs") times"'
  expect serial-once 0 "counted ran 1 times" -- bash -c "$runs" - "$tree" "$suites"
  expect serial-once-last 0 "counted ran 1 times" -- env VELQUIN_ALONE_FIRST=0 bash -c "$runs" - "$tree" "$suites"
  # Every suite: the failing one fails the run.
  expect all-suites nonzero ": other " -- "$suites" "$tree"

  # The ctest options it documents. A suite excluded by name stays out
  # beside the suites that ran alone (ctest keeps one -E only); one excluded
  # by label too.
  expect exclude-beside-alone 0 ": counted-beside " -- "$suites" "$tree" -L 'tsan|counted' -E '^quick$'
  refute exclude-beside-alone ": quick "
  # With a name chosen; and when none of the suites chosen runs alone.
  expect name-and-exclusion 0 ": alone " -- "$suites" "$tree" -R '^(quick|alone|other)$' -E '^other$'
  refute name-and-exclusion ": other "
  expect exclusion-alone 0 ": quick " -- "$suites" "$tree" -L tsan -E '^alone$'
  refute exclusion-alone ": alone "
  expect label-excluded 0 ": quick " -- "$suites" "$tree" -L 'tsan|args' -LE args
  refute label-excluded ": workdir "
  # The options of a run hold for the suites that ran alone too: repeated,
  # counted runs twice, as the suite beside it does. (Variables named as the
  # script's own in its environment change nothing.)
  expect repeat-alone 0 "counted ran 2 times, beside it 2" -- env run_options=-N chosen=-N exclusion=. bash -c 'rm -f "$1"/counted*.runs
    "$2" "$1" -L counted --repeat until-fail:2 &&
      echo "counted ran $(wc -l <"$1/counted.runs") times, beside it $(wc -l <"$1/counted-beside.runs")"' - "$tree" "$suites"
  expect run-options 0 ": quick " -- "$suites" "$tree" -L tsan -j 1 --timeout 60 --output-on-failure -V --stop-on-failure
  # -N lists the suites chosen and runs none; an option it does not know
  # runs none either.
  local ran='rm -f "$1/counted.runs"; "$2" "$1" -L counted "$3"; rc=$?; [ ! -e "$1/counted.runs" ] || echo "counted ran"; exit $rc'
  expect listed 0 "Total Tests: 2" -- bash -c "$ran" - "$tree" "$suites" -N
  refute listed "counted ran"
  holds listed "counted-beside"
  expect unknown-runs-none nonzero "scripts/suites: unknown option --bogus-opt" -- bash -c "$ran" - "$tree" "$suites" --bogus-opt
  refute unknown-runs-none "counted ran"

  # A suite taken out of the CMakeLists.txt after its program was built, then
  # asked for by name: the tree is configured again, and no suite is chosen.
  # With each generator at hand (Ninja, when it is installed).
  local removed="$work/removed" removed_tree generator
  mkdir -p "$removed"
  printf 'int main(void) { return 0; }\n' >"$removed/main.c"
  printf '%s\n' 'cmake_minimum_required(VERSION 3.25)' 'project(removed_check C)' 'enable_testing()' \
    'add_test(NAME kept COMMAND ${CMAKE_COMMAND} -E true)' >"$removed/kept.txt"
  for generator in "Unix Makefiles" Ninja; do
    if [ "$generator" = Ninja ] && ! command -v ninja >/dev/null; then
      echo "skipped the Ninja tree: no ninja"
      continue
    fi
    removed_tree="$work/removed-tree-${generator// /-}"
    cp "$removed/kept.txt" "$removed/CMakeLists.txt"
    printf '%s\n' 'add_executable(gone main.c)' 'add_test(NAME gone COMMAND gone)' >>"$removed/CMakeLists.txt"
    if ! cmake -G "$generator" -S "$removed" -B "$removed_tree" >/dev/null || ! cmake --build "$removed_tree" >/dev/null; then
      echo "FAILED  the small C project does not build ($generator)"
      failed=$((failed + 1))
      continue
    fi
    expect "removed-built-$generator" 0 ": gone " -- "$suites" "$removed_tree" -R '^gone$'
    cp "$removed/kept.txt" "$removed/CMakeLists.txt"
    expect "removed-$generator" nonzero "no suite of $removed_tree (configured again just now: its CMakeLists.txt files changed) is chosen by: ctest -R ^gone$" -- \
      "$suites" "$removed_tree" -R '^gone$'
    lines "removed-$generator" 1
    expect "removed-again-$generator" nonzero "no suite of $removed_tree is chosen by: ctest -R ^gone$" -- \
      "$suites" "$removed_tree" -R '^gone$'
    # A change that does not configure: cmake's own message, and what failed.
    echo 'add_test(' >>"$removed/CMakeLists.txt"
    expect "unconfigurable-$generator" nonzero "$removed_tree cannot be configured again after a change of its CMakeLists.txt files (above)" -- \
      "$suites" "$removed_tree" -R '^kept$'
    holds "unconfigurable-$generator" "Parse error"
  done
}

group_fuzz() {
  # A tree of its own: scripts/fuzz finds build-fuzz/ beside its scripts/.
  local root="$work/root"
  mkdir -p "$root/scripts" "$root/build-fuzz/tests/fuzz" "$root/tests/fuzz"
  cp "$src/scripts/fuzz" "$src/scripts/counts.bash" "$root/scripts/"
  expect no-target nonzero "no fuzz target" -- "$root/scripts/fuzz" --no-build 1
  rm -rf "$root/build-fuzz"
  expect no-build-tree nonzero "no fuzz target" -- "$root/scripts/fuzz" --no-build 1
  # Stand-ins: the launcher runs its command; a target ends as it is told.
  mkdir -p "$root/build-fuzz/tests/fuzz"
  printf '#!/bin/sh\nexec "$@"\n' >"$root/build-fuzz/isolate"
  chmod +x "$root/build-fuzz/isolate"
  # A target that ran and ended well, as libFuzzer reports it.
  local ran='echo "INITED cov: 5" >&2; echo "stat::number_of_executed_units: 1200" >&2'
  # libFuzzer's first line, and an input it keeps (keeps <kind>) under the
  # prefix the script gives, as it reports it.
  local starts='echo "INFO: Seed: 1" >&2'
  keeps() {
    echo "for a; do case \"\$a\" in -artifact_prefix=*) p=\"\${a#*=}\" ;; esac; done;" \
      "echo input >\"\${p}$1-0a1b\"; echo \"artifact_prefix='\$p'; Test unit written to \${p}$1-0a1b\" >&2"
  }
  printf '#!/bin/sh\n%s\nexit 0\n' "$ran" >"$root/build-fuzz/tests/fuzz/fuzz_good"
  chmod +x "$root/build-fuzz/tests/fuzz/fuzz_good"
  expect one-target-passes 0 "fuzz 1 targets for 1s each" -- "$root/scripts/fuzz" --no-build 1
  expect default-time 0 "fuzz 1 targets for 60s each" -- "$root/scripts/fuzz" --no-build
  # Beside it, a second target: what it prints (standard error) and its exit
  # status, the exit wanted and the text.
  local name body status want text
  while IFS='|' read -r name body status want text; do
    printf '#!/bin/sh\n%s\nexit %s\n' "$body" "$status" >"$root/build-fuzz/tests/fuzz/fuzz_$name"
    chmod +x "$root/build-fuzz/tests/fuzz/fuzz_$name"
    expect "target-$name" "$want" "$text" -- "$root/scripts/fuzz" --no-build 1
    rm "$root/build-fuzz/tests/fuzz/fuzz_$name"
  done <<EOF
crashes|$starts; $(keeps crash); echo "==12== ERROR: libFuzzer: deadly signal" >&2|77|nonzero|fuzz crashes: found a failing input (exit 77), kept as: $root/build-fuzz/findings/crashes-crash-0a1b
times-out|$starts; $(keeps timeout); echo "==12== ERROR: libFuzzer: timeout after 1201 seconds" >&2|70|nonzero|fuzz times-out: found a failing input (exit 70), kept as: $root/build-fuzz/findings/times-out-timeout-0a1b
hangs|$starts; for a; do case "\$a" in -timeout=*) t="\${a#*=}" ;; esac; done; if [ -n "\$t" ] && [ "\$t" -le 60 ]; then $(keeps timeout); echo "==12== ERROR: libFuzzer: timeout after \$t seconds" >&2; exit 70; fi; sleep 30; echo "an input ran 30 s, unbounded" >&2|1|nonzero|fuzz hangs: found a failing input (exit 70), kept as: $root/build-fuzz/findings/hangs-timeout-0a1b
never-starts|echo "fuzz_never-starts: error while loading shared libraries: libVelquin2.so: cannot open shared object file" >&2|127|nonzero|fuzz never-starts: failed before running any input (exit 127)
keeps-nothing|$starts; echo "INFO: -max_total_time cannot be read" >&2|1|nonzero|fuzz keeps-nothing: failed (exit 1) and kept no input
oom-killed|kill -KILL \$\$|0|nonzero|fuzz oom-killed: killed by signal 9
reports-and-exits-0|$ran; echo "==12==ERROR: AddressSanitizer: heap-buffer-overflow" >&2|0|nonzero|fuzz reports-and-exits-0: ended with status 0, but its log reports an error
ub-and-exits-0|$ran; echo "Png.cpp:10:5: runtime error: shift exponent 40" >&2|0|nonzero|its log reports an error
no-input|echo "INITED cov: 5" >&2; echo "stat::number_of_executed_units: 0" >&2|0|nonzero|fuzz no-input: ended with status 0, but it ran no input
no-stats|echo "INITED cov: 5" >&2|0|nonzero|fuzz no-stats: ended with status 0, but it ran no input
another-passes|$ran|0|0|fuzz 2 targets
EOF
  # The target's own output is shown, and no input is claimed.
  holds target-never-starts "libVelquin2.so: cannot open shared object file"
  refute target-never-starts "found a failing input"
  refute target-keeps-nothing "found a failing input"
  # An input kept by an earlier run is not this run's, nor one the fuzzer
  # says it wrote that is not there.
  local target="$root/build-fuzz/tests/fuzz/fuzz_stale"
  printf '#!/bin/sh\n%s\necho "Test unit written to %s" >&2\nexit 1\n' "$starts" \
    "$root/build-fuzz/findings/stale-crash-ffff" >"$target"
  chmod +x "$target"
  touch "$root/build-fuzz/findings/stale-crash-0a1b"
  expect target-stale nonzero "fuzz stale: failed (exit 1) and kept no input" -- "$root/scripts/fuzz" --no-build 1
  rm "$target"
}

group_stages() {
  cat >"$work/run.bash" <<'EOF'
set -euo pipefail
. "$1/scripts/stages.bash"
stage_passes() { echo "all well"; }
stage_fails() { echo "something failed"; return 3; }
# Its first failing command ends it (errexit holds in a stage).
stage_stops() { false; echo "went on"; }
# Kills its own shell.
stage_dies() { echo "dying"; kill -KILL "$BASHPID"; }
# Kills the shell that waits for it and would record its result.
stage_orphaned() {
  local me="$BASHPID" parent
  parent="$(awk '{ print $4 }' "/proc/$me/stat")"
  kill -KILL "$parent"
  sleep 1
}
stages_init "$2"
shift 2
status=0
stage_start "$@"
stage_wait "$@" || { echo "== the wait failed"; status=1; }
echo "== table"
stage_table "$@" || { echo "== the table failed"; status=1; }
exit $status
EOF
  local logs="$work/logs"
  expect all-pass 0 "passes   passed" -- bash "$work/run.bash" "$src" "$logs" passes
  refute all-pass "failed"
  expect one-fails nonzero "fails    FAILED (3)" -- bash "$work/run.bash" "$src" "$logs" passes fails
  expect one-fails nonzero "the wait failed" -- bash "$work/run.bash" "$src" "$logs" passes fails
  expect one-fails nonzero "the table failed" -- bash "$work/run.bash" "$src" "$logs" passes fails
  expect shell-killed nonzero "dies     FAILED (137)" -- bash "$work/run.bash" "$src" "$logs" dies passes
  expect shell-killed nonzero "passes   passed" -- bash "$work/run.bash" "$src" "$logs" dies passes
  expect waiter-killed nonzero "stage orphaned: FAILED: its shell ended (exit 137) before recording its result" -- \
    bash "$work/run.bash" "$src" "$logs" passes orphaned
  expect waiter-killed nonzero "orphaned FAILED (137)" -- bash "$work/run.bash" "$src" "$logs" passes orphaned
  expect first-failure-ends nonzero "stops    FAILED (1)" -- bash "$work/run.bash" "$src" "$logs" stops
  refute first-failure-ends "went on"
  # A stage without a result file (never started, its file removed).
  expect no-result nonzero "ghost    FAILED (missing)" -- \
    bash -c '. "$1/scripts/stages.bash"; stages_init "$2"; stage_table ghost' - "$src" "$logs"

  # scripts/test in a tree of its own, the scripts its stages run (and cmake,
  # ctest) stand-ins that print what they were asked and fail (exit 3) when
  # it begins with $STANDIN_FAILS ("suites build-asan", say).
  local root="$work/test-root" bin="$work/bin-test" tool
  mkdir -p "$root/scripts" "$root/build-tsan" "$bin"
  cp "$src/scripts/test" "$src/scripts/stages.bash" "$src/scripts/counts.bash" "$root/scripts/"
  for tool in "$root"/scripts/{deps,format,suites,fuzz,cross} "$bin"/{cmake,ctest}; do
    cat >"$tool" <<'EOF'
#!/bin/sh
echo "$(basename "$0") $*"
[ "$(basename "$0")" != ctest ] || echo "Total Tests: 1"
case "$(basename "$0") $* " in "${STANDIN_FAILS:-(none)} "*) exit 3 ;; esac
EOF
    chmod +x "$tool"
  done
  local fails args want text
  # What fails, scripts/test's argument, the exit wanted, the text. (quick=1
  # in its environment changes nothing: its argument says.)
  while IFS='|' read -r fails args want text; do
    local name="${fails:-none}"
    expect "test-${args:+quick-}fails-${name// /-}" "$want" "$text" -- \
      env PATH="$bin:$PATH" STANDIN_FAILS="$fails" quick=1 "$root/scripts/test" ${args:+"$args"}
  done <<'EOF'
||0|fuzz     passed
suites build||nonzero|build    FAILED (3)
suites build-asan||nonzero|asan     FAILED (3)
suites build-tsan||nonzero|tsan     FAILED (3)
cmake -S||nonzero|build    FAILED (3)
cmake -S||nonzero|asan     FAILED (3)
cmake -S||nonzero|tsan     FAILED (3)
cross||nonzero|cross    FAILED (3)
format||nonzero|format   FAILED (3)
fuzz --build-only||nonzero|the fuzzers do not run
fuzz --no-build||nonzero|fuzz     FAILED (3)
|--quick|0|suites build
suites build|--quick|nonzero|suites build
format|--quick|nonzero|format --check
EOF
  refute test-fails-none "FAILED"
  refute test-quick-fails-none "stage"
  # What scripts/test asked of the stand-ins, the scripts themselves take:
  # given --help after those arguments, each answers with its usage (an
  # argument it refuses before that is named instead). Every one of them
  # must have been asked something.
  local script seen=()
  while read -r script args; do
    seen+=("$script")
    # (The arguments are single words: a script's name, a tree, an option.)
    # shellcheck disable=SC2086
    expect "test-call-$script${args:+-}${args// /_}" 0 "usage: scripts/$script" -- "$src/scripts/$script" $args --help
  done < <(cat "$work/test-fails-none.out" "$work/test-quick-fails-none.out" |
    grep -E '^(deps|format|suites|fuzz|cross)( |$)' | sort -u)
  for script in deps format suites fuzz cross; do
    if [[ " ${seen[*]} " == *" $script "* ]]; then
      echo "ok      test-call-$script: asked"
      passed=$((passed + 1))
    else
      echo "FAILED  test-call-$script: scripts/test asked nothing of it"
      failed=$((failed + 1))
    fi
  done
}

group_ignorelist() {
  local tree="$work/sources" check="$src/cmake/CheckFuzzCoverageIgnore.cmake"
  mkdir -p "$tree/area"
  cat >"$tree/area/Loops.cpp" <<'EOF'
// Loops.
namespace
{
void PlainLoop(const unsigned char* in, unsigned* out, int width)
{
    for (int i = 0; i < width; ++i)
        out[i] = in[i];
}
void WrappedLoop(const unsigned char* in, unsigned* out, int width,
                 unsigned key)
{
    PlainLoop(in, out, width); // CalledOnly(in);
}
} // namespace
void Declared(int width);
int Caller(int width)
{
    return CalledOnly(width);
}
// NamedInCommentOnly(width) {
/* Kept for reference:
void InBlockComment(int width) {
}
*/
#if 0
void UnderIfZero(int width) {
}
#else
void InElse(int width) {
}
#endif
EOF
  cat >"$tree/area/Other.h" <<'EOF'
#if 0
int UnderIfZeroFirst(int x) {}
#endif
int Other::Method(int x) const
{
    return x;
}
class Inline
{
public:
    int Width() const { return m_w; }
    static void Copy(const unsigned char* in,
                     unsigned* out) {
    }
    void DeclaredInClass(int x);
    int Build(int x)
    {
        return Lambdaed(x, [] { return 1; });
    }
    int m_w;
};
EOF
  local entry
  # entry, wanted exit
  while read -r entry want; do
    printf '# a comment\n\nfun:*%s*\n' "$entry" >"$work/list.txt"
    expect "entry-$entry" "$want" "" -- cmake -DLIST="$work/list.txt" -DSOURCES="$tree" -P "$check"
  done <<'EOF'
PlainLoop 0
WrappedLoop 0
Method 0
Plain*Loop 0
Declared nonzero
CalledOnly nonzero
NamedInCommentOnly nonzero
Plain nonzero
InBlockComment nonzero
UnderIfZero nonzero
UnderIfZeroFirst nonzero
InElse 0
Width 0
Copy 0
DeclaredInClass nonzero
Lambdaed nonzero
EOF
  # Line ends as clang reads them (a carriage return ends a line); a space
  # would be part of the pattern, which then names nothing.
  printf 'fun:*PlainLoop*\r\nfun:*GoneLoop*\r\n' >"$work/list.txt"
  expect entry-crlf nonzero "fun:*GoneLoop*" -- cmake -DLIST="$work/list.txt" -DSOURCES="$tree" -P "$check"
  printf 'fun:*PlainLoop*\r\n' >"$work/list.txt"
  expect entry-crlf 0 "" -- cmake -DLIST="$work/list.txt" -DSOURCES="$tree" -P "$check"
  printf 'fun:*PlainLoop* \n' >"$work/list.txt"
  expect entry-trailing-space nonzero "is not of the form" -- cmake -DLIST="$work/list.txt" -DSOURCES="$tree" -P "$check"
  printf 'fun:*PlainLoop*\nfun:*GoneLoop*\n' >"$work/list.txt"
  expect stale-named nonzero "fun:*GoneLoop*" -- cmake -DLIST="$work/list.txt" -DSOURCES="$tree" -P "$check"
  printf 'src:*Loops.cpp\n' >"$work/list.txt"
  expect other-form nonzero "not of the form" -- cmake -DLIST="$work/list.txt" -DSOURCES="$tree" -P "$check"
  # The project's own list against the product's sources.
  expect project-list 0 "" -- cmake -DLIST="$src/cmake/FuzzCoverageIgnore.txt" \
    "-DSOURCES=$src/libVelquin2;$src/flashpane;$src/execute" -P "$check"
}

group_format() {
  # A repository of its own: scripts/format works on the tree around it.
  local root="$work/repo"
  mkdir -p "$root/scripts"
  cp "$src/scripts/format" "$root/scripts/format"
  cp "$src/.clang-format" "$root/.clang-format"
  expect not-a-repository nonzero "" -- "$root/scripts/format" --check
  git -C "$root" init -q
  git -C "$root" add scripts .clang-format
  expect no-source nonzero "no source file listed" -- "$root/scripts/format" --check
  printf '// A file.\nint f()\n{\n    return 1;\n}\n' >"$root/formatted.cpp"
  git -C "$root" add formatted.cpp
  expect formatted 0 "format: 1 files checked, all formatted" -- "$root/scripts/format" --check
  # Names git would quote, or that begin with a space, are checked too.
  local name
  for name in 'café.cpp' ' spaced.cpp'; do
    printf '// A file.\nint h() {  return 1; }\n' >"$root/$name"
    git -C "$root" add "$name"
    expect "unformatted-${name# }" nonzero "unformatted: $name" -- "$root/scripts/format" --check
    git -C "$root" rm -q -f "$name"
  done
  printf '// A file.\nint g() {  return 1; }\n' >"$root/unformatted.cpp"
  git -C "$root" add unformatted.cpp
  expect unformatted nonzero "unformatted: unformatted.cpp" -- "$root/scripts/format" --check
  # The command that formats it, and the one that formats every file; the
  # check changed nothing.
  holds unformatted "unformatted: unformatted.cpp (clang-format -i unformatted.cpp formats it)"
  holds unformatted "format: 1 of 2 files checked are not formatted; scripts/format formats every file"
  expect check-changes-nothing 0 "" -- git -C "$root" diff --quiet
  # What it names formats the file.
  expect named-command-formats 0 "format: 2 files checked, all formatted" -- \
    bash -c 'cd "$1" && clang-format -i unformatted.cpp && scripts/format --check' - "$root"
  # Without --check, it formats every file.
  printf '// A file.\nint k() {  return 1; }\n' >"$root/unformatted.cpp"
  # (check=1 in its environment changes nothing.)
  expect formats-every-file 0 "format: 2 files checked, all formatted" -- \
    bash -c 'cd "$1" && check=1 scripts/format && scripts/format --check' - "$root"
}

group_demo() {
  # scripts/demo in a tree of its own: scripts/deps and scripts/build
  # stand-ins, the build's stand-in programs (each fails, exit 3, when
  # $STANDIN_FAILS names it) and the real launcher, under which the demo's
  # steps write their /tmp.
  local root="$work/demo-root" launcher="$1"
  mkdir -p "$root/scripts" "$root/execute"
  cp "$src/scripts/demo" "$src/scripts/counts.bash" "$root/scripts/"
  echo "[MAIN]" >"$root/execute/sample-command.ini"
  cat >"$root/scripts/deps" <<'EOF'
#!/bin/sh
echo "deps: nothing to install"
[ "$STANDIN_FAILS" != packages ] || exit 3
EOF
  # As the build prints its progress: steps sharing a percentage, lines
  # without one.
  cat >"$root/scripts/build" <<'EOF'
#!/bin/sh
set -e
build="$1"
# The demo keeps the build's whole output in a log in the tree, open before
# the build starts (up to 5 s for it to appear: the tree is not made here
# before the end).
i=0
while [ ! -f "$build/demo-build.log" ] && [ "$i" -lt 50 ]; do
  sleep 0.1
  i=$((i + 1))
done
echo "[ 10%] Building CXX object a.o"
echo "[ 10%] Building CXX object b.o"
echo "a.cpp:1: warning: unused variable"
if [ "$STANDIN_FAILS" = build ]; then
  echo "b.cpp:2: error: expected ';'" >&2
  exit 3
fi
mkdir -p "$build/execute" "$build/tests/fpapp" "$build/sim/app"
ln -sf "$STANDIN_LAUNCHER" "$build/isolate"
program() {
  { echo '#!/bin/sh'; cat; echo "[ \"\$STANDIN_FAILS\" != $1 ] || exit 3"; } >"$build/$2"
  chmod +x "$build/$2"
}
program execute execute/execute <<'PROGRAM'
printf '[MAIN]\nnum=0\n' >"$2"
PROGRAM
program flashpane tests/fpapp/flashpane_sim <<'PROGRAM'
cat >/dev/null
test -f /tmp/font.ttf
echo screen >"$2"; echo "23664 led 1 1" >"$4"; echo text >"$6"
PROGRAM
program keyboard sim/app/kbdhost <<'PROGRAM'
styled=""
while read -r command rest; do
  case "$command" in
    shot) echo "@ shot $rest"; : >"$rest" ;;
    output) echo "@ output abc" ;;
    style) styled=1 ;;
  esac
done
echo "kbdhost: a message" >&2
[ "$STANDIN_FAILS" != keyboard-styles ] || [ -z "$styled" ] || exit 3
PROGRAM
echo "[ 55%] Linking CXX executable flashpane_sim"
echo "[100%] Built target kbdhost"
EOF
  chmod +x "$root/scripts/deps" "$root/scripts/build"
  local fails want text tmp="$work/demo-tmp"
  mkdir -p "$tmp"
  # What fails, the exit wanted, the text.
  while IFS='|' read -r fails want text; do
    expect "demo-fails-${fails:-none}" "$want" "$text" -- \
      env STANDIN_FAILS="$fails" STANDIN_LAUNCHER="$launcher" TMPDIR="$tmp" bash "$root/scripts/demo"
  done <<'EOF'
|0|-- exit status: 0
packages|nonzero|scripts/demo: the packages step failed (exit 3)
build|nonzero|scripts/demo: the build step failed (exit 3); its messages:
execute|nonzero|scripts/demo: the execute step failed (exit 3)
flashpane|nonzero|scripts/demo: the flashpane step failed (exit 3)
keyboard|nonzero|scripts/demo: the keyboard step failed (exit 3); its messages:
keyboard-styles|nonzero|scripts/demo: the keyboard step failed (exit 3); its messages:
EOF
  # Each step starts with its line; the build's progress is shown once for
  # each percentage, not its other lines.
  for text in "== packages:" "== build:" "== execute:" "== flashpane:" "== keyboard: the on-screen" \
    "== keyboard: every layout" "[ 10%] Building CXX object a.o" "[ 55%] Linking" "[100%] Built target"; do
    holds demo-fails-none "$text"
  done
  refute demo-fails-none "b.o"
  refute demo-fails-none "warning: unused"
  refute demo-fails-none "failed"
  # A blank line between steps, not before the first.
  expect demo-steps-apart 0 "1 first, 5 apart" -- awk '/^== / { if (NR == 1) f++; else if (prev == "") n++ }
    { prev = $0 } END { print f " first, " n " apart" }' "$work/demo-fails-none.out"
  # A step's messages are named for the step that failed only.
  refute demo-fails-execute "its messages"
  # The build's whole output is kept.
  expect demo-build-log 0 "a.cpp:1: warning: unused variable" -- cat "$root/build/demo-build.log"
  # A failing build: the end of its output, and where the whole is.
  holds demo-fails-build "b.cpp:2: error: expected ';'"
  holds demo-fails-build "its messages: $root/build/demo-build.log"
  # The keyboard's messages, in either of its steps.
  holds demo-fails-keyboard "its messages: $root/build/demo/keyboard/kbdhost-stderr.log"
  holds demo-fails-keyboard-styles "its messages: $root/build/demo/keyboard/kbdhost-stderr.log"
  # The demo's own files are gone, however it ended.
  expect demo-leaves-no-file 0 "" -- bash -c '! ls -A "$1" | grep .' - "$tmp"
  # A failing program's status is printed, and the demo goes no further.
  holds demo-fails-execute "-- exit status: 3"
  holds demo-fails-flashpane "-- exit status: 3"
  refute demo-fails-execute "== flashpane:"
  refute demo-fails-flashpane "== keyboard:"
}

group_args() {
  # A copy of the source tree as it stands (changes not yet committed
  # included), committed in a repository of its own, as a fresh clone is.
  # Stand-ins first in PATH for whatever would install, build, test or
  # format record each call and fail.
  local tree="$work/tree" calls="$work/calls" tmp="$work/args-tmp" bin="$work/bin-args" real="$work/bin-real-cmake"
  local listing="$work/files" tool f
  mkdir -p "$tree" "$tmp" "$bin" "$real"
  if ! git -C "$src" ls-files -z --cached --others --exclude-standard >"$listing.all"; then
    echo "FAILED  the source tree's files cannot be listed (git ls-files in $src)"
    failed=$((failed + 1))
    return
  fi
  # (Files deleted but not yet committed are listed, and left out.)
  while IFS= read -r -d '' f; do
    [ ! -e "$src/$f" ] || printf '%s\0' "$f"
  done <"$listing.all" >"$listing"
  tar -C "$src" --null --no-recursion -T "$listing" -cf - | tar -C "$tree" -xf -
  git -C "$tree" init -q
  git -C "$tree" add -A
  git -C "$tree" -c user.name=check -c user.email=check@localhost commit -q -m tree
  for tool in apt-get apt-cache sudo dpkg dpkg-query cmake ctest clang-format clang clang++ gcc g++ cc c++ \
    make ninja qemu-arm qemu-mipsel; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$calls" >"$bin/$tool"
    chmod +x "$bin/$tool"
    [ "$tool" = cmake ] || cp "$bin/$tool" "$real/$tool"
  done

  # untouched <case>: the case called no stand-in, changed, added or removed
  # no file of the tree (ignored ones, as build trees are, included), and
  # left nothing in its temporary folder. The tree is then put back.
  untouched() {
    local name="$1" why="" changed
    [ ! -s "$calls" ] || why="it called: $(paste -sd ';' "$calls"); "
    changed="$(git -C "$tree" status --porcelain --ignored --untracked-files=all | paste -sd ' ')"
    [ -z "$changed" ] || why="${why}it changed the tree: $changed; "
    [ -z "$(ls -A "$tmp")" ] || why="${why}it left in TMPDIR: $(ls -A "$tmp" | paste -sd ' ')"
    if [ -z "$why" ]; then
      echo "ok      $name: nothing called, nothing changed"
      passed=$((passed + 1))
    else
      echo "FAILED  $name: $why"
      failed=$((failed + 1))
      git -C "$tree" checkout -q -- . && git -C "$tree" clean -q -f -d -x
      rm -rf "${tmp:?}"/* "$calls"
    fi
  }

  local script args want text name path argv
  # The script, its arguments, the exit wanted, the text (its usage line,
  # or the one line naming what it refuses, with the usage). The scripts run
  # in the tree, as the README has them run, with variables named as their
  # own in the environment, which change nothing: what they do comes from
  # their arguments.
  while IFS='%' read -r script args want text; do
    name="args-${script%.bash}${args:+-}${args// /_}"
    name="${name//[^A-Za-z0-9._=-]/_}"
    path="$bin"
    # With the real cmake: a stray word, which cmake would take for a second
    # source tree and then configure and build, is refused before it makes
    # the tree.
    [ "$script" != build-real-cmake ] || { script=build; path="$real"; }
    read -r -a argv <<<"$args"
    expect "$name" "$want" "$text" -- env -C "$tree" PATH="$path:$PATH" TMPDIR="$tmp" \
      targets=mipsel seconds=5 check=1 quick=1 step=run "scripts/$script" "${argv[@]}"
    untouched "$name"
    [ "$want" = 0 ] || lines "$name" 1
  done <<'EOF'
build%--help%0%usage: scripts/build <dir> [-D<variable>=<value>...]
build%-h%0%usage: scripts/build <dir> [-D<variable>=<value>...]
build%--bogus-opt%2%scripts/build: unknown option --bogus-opt (the tree comes first); usage: scripts/build <dir> [-D<variable>=<value>...]
build%%2%scripts/build: no build tree named; usage: scripts/build <dir> [-D<variable>=<value>...]
build%build -DVELQUIN_BENCH=OFF --help%0%usage: scripts/build <dir> [-D<variable>=<value>...]
build%build -h%0%usage: scripts/build <dir> [-D<variable>=<value>...]
build%build --bogus-opt%2%scripts/build: unknown option --bogus-opt; usage: scripts/build <dir> [-D<variable>=<value>...]
build%build -G Ninja%2%scripts/build: unknown option -G; usage:
build%build -DVELQUIN_BENCH=OFF --toolchain x.cmake%2%scripts/build: unknown option --toolchain; usage:
build%build -D VELQUIN_BENCH=OFF%2%scripts/build: -D is not of the form -D<variable>=<value>; usage:
build%build -DVELQUIN_BENCH%2%scripts/build: -DVELQUIN_BENCH is not of the form -D<variable>=<value>; usage:
build%build -D=OFF%2%scripts/build: -D=OFF is not of the form -D<variable>=<value>; usage:
build%build -DVELQUIN_BENCH=OFF stray%2%scripts/build: unexpected argument stray (one build tree, then -D<variable>=<value> options); usage: scripts/build <dir> [-D<variable>=<value>...]
build-real-cmake%build stray%2%scripts/build: unexpected argument stray (one build tree, then -D<variable>=<value> options); usage:
build-real-cmake%build build-asan%2%scripts/build: unexpected argument build-asan (one build tree, then -D<variable>=<value> options); usage:
cross%--help%0%usage: scripts/cross [armel|mipsel]
cross%-h%0%usage: scripts/cross [armel|mipsel]
cross%--bogus-opt%2%scripts/cross: unknown option --bogus-opt; usage: scripts/cross [armel|mipsel]
cross%armel --bogus-opt%2%scripts/cross: unknown option --bogus-opt; usage:
cross%mipsel --bogus-opt%2%scripts/cross: unknown option --bogus-opt; usage:
cross%sparc%2%scripts/cross: unknown target sparc (armel, mipsel); usage: scripts/cross [armel|mipsel]
cross%mipsel mipsel%2%scripts/cross: target mipsel given twice; usage:
demo%--help%0%usage: scripts/demo
demo%-h%0%usage: scripts/demo
demo%--bogus-opt%2%scripts/demo: unknown option --bogus-opt; usage: scripts/demo
demo%keyboard%2%scripts/demo: unexpected argument keyboard (it takes none); usage: scripts/demo
deps%--help%0%usage: scripts/deps
deps%-h%0%usage: scripts/deps
deps%--bogus-opt%2%scripts/deps: unknown option --bogus-opt; usage: scripts/deps
deps%cmake%2%scripts/deps: unexpected argument cmake (it takes none); usage: scripts/deps
format%--help%0%usage: scripts/format [--check]
format%-h%0%usage: scripts/format [--check]
format%--bogus-opt%2%scripts/format: unknown option --bogus-opt; usage: scripts/format [--check]
format%--check --bogus-opt%2%scripts/format: unknown option --bogus-opt; usage:
format%README.md%2%scripts/format: unexpected argument README.md (it formats every file of the tree); usage:
fuzz%--help%0%usage: scripts/fuzz [--build-only | --no-build] [seconds]
fuzz%-h%0%usage: scripts/fuzz [--build-only | --no-build] [seconds]
fuzz%--bogus-opt%2%scripts/fuzz: unknown option --bogus-opt; usage: scripts/fuzz [--build-only | --no-build] [seconds]
fuzz%--no-build --help%0%usage: scripts/fuzz [--build-only | --no-build] [seconds]
fuzz%--no-build 5s%2%scripts/fuzz: not a number of seconds from 1 to 999999999: 5s; usage:
fuzz%--no-build 0%2%scripts/fuzz: not a number of seconds from 1 to 999999999: 0; usage:
fuzz%--no-build 4294967296%2%scripts/fuzz: not a number of seconds from 1 to 999999999: 4294967296; usage:
fuzz%--no-build 999999999 -h%0%usage: scripts/fuzz [--build-only | --no-build] [seconds]
fuzz%--no-build 5 6%2%scripts/fuzz: one number of seconds at most; usage:
fuzz%6 --bogus-opt%2%scripts/fuzz: unknown option --bogus-opt; usage:
fuzz%--no-build --bogus-opt%2%scripts/fuzz: unknown option --bogus-opt; usage:
fuzz%--build-only --no-build%2%scripts/fuzz: one of --build-only and --no-build at most; usage:
suites%--help%0%usage: scripts/suites <dir> [ctest options...]
suites%-h%0%usage: scripts/suites <dir> [ctest options...]
suites%--bogus-opt%2%scripts/suites: unknown option --bogus-opt; usage: scripts/suites <dir> [ctest options...]
suites%build --bogus-opt%2%scripts/suites: unknown option --bogus-opt; usage:
suites%build -R ^sim/ --help%0%usage: scripts/suites <dir> [ctest options...]
suites%build -R ^sim/ -R ^pli/%2%scripts/suites: -R given twice (ctest would keep the last only); usage:
suites%build -E ^sim/ --exclude-regex ^pli/%2%scripts/suites: -E given twice (ctest would keep the last only); usage:
suites%build -L%2%scripts/suites: -L takes a regular expression; usage:
suites%build -j -R ^sim/%2%scripts/suites: -j takes a whole number from 1 to 1024, not "-R"; usage:
suites%build -j0%2%scripts/suites: -j takes a whole number from 1 to 1024, not "0"; usage:
suites%build -j 1025%2%scripts/suites: -j takes a whole number from 1 to 1024, not "1025"; usage:
suites%build --parallel 04%2%scripts/suites: --parallel takes a whole number from 1 to 1024, not "04"; usage:
suites%build -j100000000000000000000%2%scripts/suites: -j takes a whole number from 1 to 1024, not "100000000000000000000"; usage:
suites%build -j 1024%1%scripts/suites: cannot list the suites of build: it is not a configured build tree
suites%build --timeout=5%2%scripts/suites: unknown option --timeout=5; usage:
suites%build --timeout 0%2%scripts/suites: --timeout takes a whole number from 1 to 999999999, not "0"; usage:
suites%build --timeout 1e3%2%scripts/suites: --timeout takes a whole number from 1 to 999999999, not "1e3"; usage:
suites%build --repeat-until-fail 0%2%scripts/suites: --repeat-until-fail takes a whole number from 1 to 999999999, not "0"; usage:
suites%build --repeat-until-fail 2147483648%2%scripts/suites: --repeat-until-fail takes a whole number from 1 to 999999999, not "2147483648"; usage:
suites%build --repeat-until-fail 999999999%1%scripts/suites: cannot list the suites of build: it is not a configured build tree
suites%build --repeat 3%2%scripts/suites: --repeat takes until-fail:<n>, until-pass:<n> or after-timeout:<n>, <n> from 1 to 999999999, not "3"; usage:
suites%build --repeat until-fail:0%2%scripts/suites: --repeat takes until-fail:<n>, until-pass:<n> or after-timeout:<n>, <n> from 1 to 999999999, not "until-fail:0"; usage:
suites%build --repeat until-pass:0%2%scripts/suites: --repeat takes until-fail:<n>, until-pass:<n> or after-timeout:<n>, <n> from 1 to 999999999, not "until-pass:0"; usage:
suites%build --repeat after-timeout:0%2%scripts/suites: --repeat takes until-fail:<n>, until-pass:<n> or after-timeout:<n>, <n> from 1 to 999999999, not "after-timeout:0"; usage:
suites%build --repeat until-fail:00%2%not "until-fail:00"; usage:
suites%build --repeat until-fail:%2%not "until-fail:"; usage:
suites%build --repeat until-fail:4294967296%2%not "until-fail:4294967296"; usage:
suites%build --repeat until-pass:1000000000%2%not "until-pass:1000000000"; usage:
suites%build --repeat until-fail:2:3%2%not "until-fail:2:3"; usage:
suites%build --repeat until-fail:2 --repeat until-pass:3%2%scripts/suites: one --repeat or --repeat-until-fail at most (ctest takes one); usage:
suites%build --repeat-until-fail 2 --repeat after-timeout:2%2%scripts/suites: one --repeat or --repeat-until-fail at most (ctest takes one); usage:
suites%build --repeat-until-fail 2 --repeat-until-fail 3%2%scripts/suites: one --repeat or --repeat-until-fail at most (ctest takes one); usage:
suites%build --repeat until-fail:999999999%1%scripts/suites: cannot list the suites of build: it is not a configured build tree
suites%build build-asan%2%scripts/suites: unexpected argument build-asan (one build tree, then ctest options); usage:
test%--help%0%usage: scripts/test [--quick]
test%-h%0%usage: scripts/test [--quick]
test%--bogus-opt%2%scripts/test: unknown option --bogus-opt; usage: scripts/test [--quick]
test%--quick --bogus-opt%2%scripts/test: unknown option --bogus-opt; usage:
test%quick%2%scripts/test: unexpected argument quick; usage: scripts/test [--quick]
stages.bash%--help%0%usage: . scripts/stages.bash (in a bash script)
stages.bash%-h%0%usage: . scripts/stages.bash (in a bash script)
stages.bash%--bogus-opt%2%scripts/stages.bash: unknown option --bogus-opt; usage: . scripts/stages.bash
stages.bash%%2%scripts/stages.bash: sourced, not run; usage: . scripts/stages.bash
counts.bash%--help%0%usage: . scripts/counts.bash (in a bash script)
counts.bash%-h%0%usage: . scripts/counts.bash (in a bash script)
counts.bash%--bogus-opt%2%scripts/counts.bash: unknown option --bogus-opt; sourced, not run; usage: . scripts/counts.bash
counts.bash%%2%scripts/counts.bash: sourced, not run; usage: . scripts/counts.bash
EOF
  # The help is each script's opening comment, not the code after it.
  for script in build cross demo deps format fuzz suites test stages counts; do
    refute "args-$script---help" "#"
    refute "args-$script---help" "set -euo"
  done
  holds args-stages---help "stage_start <name>...        starts the stages in the background"
  holds args-counts---help "job_counts <variable>...    each of the job counts named"
  # Run by sh (dash: no pipefail), each script still answers, as bash.
  for script in build cross demo deps format fuzz suites test; do
    expect "args-sh-$script" 0 "usage: scripts/$script" -- env -C "$tree" sh "scripts/$script" --help
    expect "args-sh-$script-refused" 2 "scripts/$script: unknown option --bogus-opt" -- \
      env -C "$tree" PATH="$bin:$PATH" TMPDIR="$tmp" sh "scripts/$script" --bogus-opt
    untouched "args-sh-$script-refused"
  done
  # The fuzz stage's seconds, which scripts/fuzz refuses when the run has
  # ended but for it, are refused before anything is installed or built.
  for seconds in 0 020 +5 5s 4294967296 "1 2"; do
    name="args-test-fuzz-seconds-${seconds//[^0-9a-z]/_}"
    expect "$name" 2 "scripts/test: VELQUIN_FUZZ_SECONDS is not a number of seconds from 1 to 999999999: ${seconds@Q}; usage:" -- \
      env -C "$tree" PATH="$bin:$PATH" TMPDIR="$tmp" VELQUIN_FUZZ_SECONDS="$seconds" scripts/test
    untouched "$name"
    lines "$name" 1
  done
  # The quick run has no fuzz stage: it goes on (to the packages, here
  # stand-ins that fail).
  expect args-test-quick-fuzz-seconds nonzero "deps:" -- \
    env -C "$tree" PATH="$bin:$PATH" TMPDIR="$tmp" VELQUIN_FUZZ_SECONDS=0 scripts/test --quick
  refute args-test-quick-fuzz-seconds "VELQUIN_FUZZ_SECONDS"
  rm -f "$calls"
  # The job counts each script reads, itself or through the scripts it runs
  # (the script, its arguments, the variables, and whether every value below
  # is tried or the first few): anything but a whole number from 1 to 1024,
  # written plainly, is refused in one line, before anything is installed or
  # built. 1024, or empty (the default), lets the script go on (to the
  # packages, the build or the tree, each failing here).
  local variable value i tried values=(abc 1.5 -1 0 100000000000000000000 08 +4 " 4" "4 " $'4\n' 1025
    18446744073709551617 0x10 1e3 ４)
  while IFS='%' read -r script args variables every; do
    tried=("${values[@]}")
    [ -n "$every" ] || tried=("${values[@]:0:5}")
    for variable in $variables; do
      name="args-jobs-$script${args:+-}${args// /_}-$variable"
      read -r -a argv <<<"$args"
      i=0
      for value in "${tried[@]}"; do
        i=$((i + 1))
        expect "$name-$i" 2 "scripts/$script: $variable is not a whole number of jobs from 1 to 1024: ${value@Q}; usage:" -- \
          env -C "$tree" PATH="$bin:$PATH" TMPDIR="$tmp" "$variable=$value" "scripts/$script" "${argv[@]}"
        untouched "$name-$i"
        lines "$name-$i" 1
      done
      for value in 1024 ""; do
        expect "$name-${value:-empty}" 1 "" -- \
          env -C "$tree" PATH="$bin:$PATH" TMPDIR="$tmp" "$variable=$value" "scripts/$script" "${argv[@]}"
        refute "$name-${value:-empty}" "is not a whole number"
        rm -f "$calls"
        untouched "$name-${value:-empty}"
      done
    done
  done <<'EOF'
build%build%VELQUIN_JOBS%every
cross%%VELQUIN_JOBS
demo%%VELQUIN_JOBS
fuzz%%VELQUIN_JOBS VELQUIN_FUZZ_JOBS
suites%build%VELQUIN_JOBS VELQUIN_TEST_JOBS%every
test%%VELQUIN_JOBS VELQUIN_STAGE_JOBS VELQUIN_FUZZ_JOBS
test%--quick%VELQUIN_JOBS VELQUIN_STAGE_JOBS VELQUIN_FUZZ_JOBS
EOF
  # The files sourced, run by sh, still answer; sourced, they take no
  # argument of their caller's as their own.
  local defined
  for script in stages:stage_start counts:job_counts; do
    defined="${script#*:}"; script="${script%:*}"
    expect "args-$script-sh" 0 "usage: . scripts/$script.bash (in a bash script)" -- sh "$tree/scripts/$script.bash" --help
    expect "args-$script-sourced" 0 "sourced" -- bash -c 'file="$1/scripts/$2.bash" defined="$3"
      set -- --bogus-opt; . "$file"; declare -F "$defined" >/dev/null && echo sourced' - "$tree" "$script" "$defined"
  done
}

case "$group" in
  suites|fuzz|stages|ignorelist|format|args) "group_$group" ;;
  demo) group_demo "$4" ;;
  *) echo "unknown group $group"; exit 2 ;;
esac
echo "$passed passed, $failed failed"
if [ "$failed" = 0 ] && [ "$passed" -gt 0 ]; then
  rm -rf "$work"
  exit 0
fi
echo "the cases' files: $work"
exit 1
