# Checks of the counts the scripts take, from their arguments and from their
# environment (sourced by scripts/build, cross, demo, fuzz, suites and test,
# each of which defines refuse() first; they check their job counts once
# their arguments are read).
#   within <value> <maximum>    whether the value is a whole number from 1 to
#                               the maximum, written plainly: ASCII digits
#                               only, no sign, space or leading zero
#   job_counts <variable>...    each of the job counts named (VELQUIN_JOBS,
#                               ...) that is set and not empty is such a number
#                               up to 1024, or refuse() names it: one line,
#                               before anything is installed or built
# (Checked as text: bash's arithmetic would read 010 as eight and wrap a
# number of 20 digits, and make, cmake, ctest and the fuzz loop each read
# "1.5", "-1" or "abc" their own way, most of them without a word.)
# Run rather than sourced, it prints this for --help or -h and refuses
# anything else: it does nothing of its own.

# (Under sh too, which has no BASH_SOURCE: a file of bash, run.)
if [ -z "${BASH_VERSION:-}" ] || [ "${BASH_SOURCE:-}" = "$0" ]; then
  usage=". scripts/counts.bash (in a bash script), then its functions"
  case "${1-}" in -h|--help) echo "usage: $usage"; sed -n '1,/^$/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac
  echo "scripts/counts.bash: ${1:+unknown option $1; }sourced, not run; usage: $usage" >&2
  exit 2
fi

within() {
  [[ "$1" =~ ^[123456789][0123456789]*$ ]] && [ ${#1} -le ${#2} ] && [ "$1" -le "$2" ]
}

job_counts() {
  local name value
  for name; do
    value="${!name-}"
    [ -z "$value" ] || within "$value" 1024 ||
      refuse "$name is not a whole number of jobs from 1 to 1024: ${value@Q}"
  done
}
