#!/usr/bin/env bash
# minihost's command line: what goes to which stream, and the exit status.
#
# usage: command_line_test.sh MINIHOST
set -u
minihost=$(realpath "$1")
# shellcheck source=tests/lib_results.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib_results.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# arguments | exit status | the stream that carries the usage (the other stays empty)
while IFS='|' read -r args want usage_on; do
  # shellcheck disable=SC2086
  "$minihost" $args >"$tmp/out" 2>"$tmp/err"
  status=$?
  why=""
  [ "$status" = "$want" ] || why="$why; exit status $status, expected $want"
  if [ "$usage_on" = stdout ]; then used="$tmp/out"; other="$tmp/err"; else used="$tmp/err"; other="$tmp/out"; fi
  grep -q '^usage: minihost run PROGRAM' "$used" || why="$why; no usage on $usage_on"
  [ ! -s "$other" ] || why="$why; the other stream is not empty"
  record_result "minihost ${args:-(no arguments)}" "$why" "$tmp/err"
done <<'CASES'
--help|0|stdout
-h|0|stdout
|2|stderr
--bogus|2|stderr
frobnicate|2|stderr
run|2|stderr
CASES
print_results
[ $fail = 0 ]
