#!/usr/bin/env bash
# Stages of a run side by side (sourced by scripts/test; tests/ci/ScriptsTest.sh
# tries it alone and through scripts/test). A stage is a shell function
# stage_<name>; its output goes to <logs>/<name>.log, shown whole on the
# terminal when the stage ends, one stage's log at a time.
#   stages_init <logs folder>    an empty folder for the logs
#   stage_start <name>...        starts the stages in the background
#   stage_wait <name>...         waits until each of them has ended; non-zero
#                                when one failed
#   stage_table <name>...        a table of their results and times; non-zero
#                                when one failed
# Whether a stage passed is its exit status as this shell's wait reports it,
# so a stage ends the wait however it ends: a stage whose shell is killed
# fails, named, and is shown with the status it died with.
# Run rather than sourced, it prints this for --help or -h and refuses
# anything else: it does nothing of its own.

# (Under sh too, which has no BASH_SOURCE: a file of bash, run.)
if [ -z "${BASH_VERSION:-}" ] || [ "${BASH_SOURCE:-}" = "$0" ]; then
  case "${1-}" in
    -h|--help)
      echo "usage: . scripts/stages.bash (in a bash script), then its functions"
      sed -n '2,/^$/s/^# \{0,1\}//p' "$0"
      exit 0 ;;
    "") echo "scripts/stages.bash: sourced, not run; usage: . scripts/stages.bash (in a bash script)" >&2 ;;
    *) echo "scripts/stages.bash: unknown option $1; usage: . scripts/stages.bash (in a bash script)" >&2 ;;
  esac
  exit 2
fi

declare -A stage_pid stage_began
stage_logs=""

stages_init() {
  stage_logs="$1"
  rm -rf "$stage_logs"
  mkdir -p "$stage_logs"
}

# stage_show <name> <verdict>: the stage's log between two lines naming it.
stage_show() {
  local s="$1" verdict="$2"
  {
    flock 9
    echo "======== stage $s: $verdict"
    cat "$stage_logs/$s.log" 2>/dev/null || true
    echo "======== end of stage $s"
  } 9>"$stage_logs/.terminal"
}

stage_verdict() {
  local rc="$1" took="$2"
  if [ "$rc" = 0 ]; then
    echo "passed after $took s"
  else
    echo "FAILED (exit $rc) after $took s"
  fi
}

stage_start() {
  local s
  for s; do
    (
      begin=$SECONDS
      # In the background, not in a `||` list, so that errexit holds in the
      # stage: its first failing command ends it.
      "stage_$s" >"$stage_logs/$s.log" 2>&1 </dev/null &
      rc=0
      wait $! || rc=$?
      echo "$rc $((SECONDS - begin))" >"$stage_logs/$s.result"
      stage_show "$s" "$(stage_verdict "$rc" $((SECONDS - begin)))"
      exit "$rc"
    ) &
    stage_pid[$s]=$!
    stage_began[$s]=$SECONDS
    echo "== stage $s started (log: $stage_logs/$s.log)"
  done
}

# The result file is written by the stage's own shell as it ends; when that
# shell was killed first, the result is written here from the status the
# wait gives (128 + the signal).
stage_wait() {
  local s rc recorded status=0
  for s; do
    rc=0
    wait "${stage_pid[$s]}" || rc=$?
    recorded=""
    read -r recorded _ 2>/dev/null <"$stage_logs/$s.result" || true
    if [ -z "$recorded" ] || { [ "$rc" != 0 ] && [ "$recorded" = 0 ]; }; then
      [ "$rc" != 0 ] || rc=1
      echo "$rc $((SECONDS - stage_began[$s]))" >"$stage_logs/$s.result"
      stage_show "$s" "FAILED: its shell ended (exit $rc) before recording its result"
    fi
    [ "$rc" = 0 ] || status=1
  done
  return $status
}

stage_table() {
  local s rc took status=0
  for s; do
    read -r rc took <"$stage_logs/$s.result" || { rc=missing; took=?; }
    printf '   %-8s %-22s %5s s\n' "$s" "$([ "$rc" = 0 ] && echo passed || echo "FAILED ($rc)")" "$took"
    [ "$rc" = 0 ] || status=1
  done
  return $status
}
