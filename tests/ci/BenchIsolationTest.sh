#!/usr/bin/env bash
# Each benchmark program, started as the README says (build/bench/bench_*, on
# the machine, outside the tests' namespace), leaves the machine as it was: no
# file or folder of /tmp or /usr/local/etc made, changed or removed, no
# System V IPC object left behind.
#   BenchIsolationTest.sh <benchmark program>...
# Run inside the isolating launcher, whose namespace (a /tmp, /usr/local/etc
# and IPC of its own) stands for the machine; each program starts with
# VELQUIN_ISOLATED taken away, as on the machine, and runs each of its
# benchmarks for a moment. Each program prints "ok" or "FAILED" with what
# changed; the last line counts them.
set -uo pipefail
passed=0
failed=0

# What a benchmark must leave as it was: every file and folder of /tmp and
# /usr/local/etc (the trees bound in below them are other file systems), with
# its type, size and times, and the IPC objects of the namespace.
# (Kept in variables, not files: this check writes nothing there itself.)
snapshot() {
  find /tmp /usr/local/etc -xdev -printf '%p %y %s %T@ %C@\n' | sort
  ipcs -a
}

for program; do
  name="$(basename "$program")"
  before="$(snapshot)"
  rc=0
  echo "== $name"
  # (In a sanitized build, what DirectFB keeps at exit is left to the
  # suites' own leak checks: the benchmarks' programs carry no suppressions.)
  env -u VELQUIN_ISOLATED ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    "$program" --benchmark_min_time=0.0001 --benchmark_color=false </dev/null 2>&1 || rc=$?
  after="$(snapshot)"
  if [ "$rc" != 0 ]; then
    echo "FAILED  $name: exit $rc"
    failed=$((failed + 1))
  elif [ "$before" != "$after" ]; then
    echo "FAILED  $name: it changed the machine (- before, + after):"
    diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") | grep '^[<>]' | sed 's/^</    -/; s/^>/    +/'
    failed=$((failed + 1))
  else
    echo "ok      $name: /tmp, /usr/local/etc and IPC as they were"
    passed=$((passed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ] && [ "$passed" -gt 0 ]
