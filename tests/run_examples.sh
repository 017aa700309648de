#!/usr/bin/env bash
# Runs every example program (examples/*.prog)
# through minihost and fails when one ends with a non-zero exit status, logs
# an ERROR line, refers to a column that its data does not bind, or needs a
# host operation that minihost does not offer, or draws no picture.
set -u
minihost=$(realpath "$1")
examples=$(realpath "$2")
# shellcheck source=tests/lib_results.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib_results.sh"
for prog in "$examples"/*.prog; do
  [ -f "$prog" ] || continue
  name=$(basename "$prog" .prog)
  out=$(mktemp -d)
  (cd "$examples" && "$minihost" run "$name.prog" --out "$out") >"$out/log.txt" 2>&1
  status=$?
  why=""
  [ "$status" = 0 ] || why="$why; exit status $status"
  grep -qE '^(\[[0-9]+/[0-9]+\] *)?ERROR' "$out/log.txt" && why="$why; an ERROR line"
  grep -q 'statement refers to the column' "$out/log.txt" && why="$why; a column reference is not resolved"
  grep -q 'is not offered by minihost' "$out/log.txt" && why="$why; a host operation is not offered"
  ls "$out"/tervo-*.tmpl >/dev/null 2>&1 || why="$why; no template was written"
  ls "$out"/tervo-*.png >/dev/null 2>&1 || why="$why; no picture was drawn"
  record_result "$name" "$why" "$out/log.txt"
  rm -rf "$out"
done
print_results
[ $pass -gt 0 ] && [ $fail = 0 ]
