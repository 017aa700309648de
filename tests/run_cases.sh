#!/usr/bin/env bash
# Runs every end-to-end case under the given folder through minihost and
# compares what it wrote with what the case expects.
#
# A case folder holds:
#   program.prog       the program (run from the case folder)
#   args               optional: extra minihost arguments, one line
#
# Only the cases named picture_* draw their pictures (the others run with
# --no-picture, which keeps the run quick); each of those must write a
# tervo-K.png beside each template, unless the log says why it cannot.
#   expected.tmpl      optional: the expected template of graph 1 (tervo-1.tmpl)
#   expected-K.tmpl    optional: the expected template of graph K
#   expected.ids       optional: message ids ([cat/num]) the log must show, one a line, in order
#   expected.status    optional: the exit status (default 0)
#   expected.log       optional: lines that must appear in the log, in order
#   out-links          optional: "NAME FILE" lines; before the run, the output
#                      folder gets a symbolic link NAME to the case's FILE, as an
#                      output folder used before may hold
#
# A case also fails when minihost reports blocks left unfreed, when it
# writes a template that the case has no expected file for, when a graph
# request is not JSON, or when the log is not UTF-8 lines split only by
# newlines (check_case_output.py).
#
# usage: run_cases.sh MINIHOST CASES_DIR [NAME...]   (no names: every case)
set -u
minihost=$(realpath "$1")
cases=$2
shift 2
# shellcheck source=tests/lib_results.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib_results.sh"
if [ $# -gt 0 ]; then
  dirs=(); for n in "$@"; do dirs+=("$cases/$n/"); done
else
  dirs=("$cases"/*/)
fi
for dir in "${dirs[@]}"; do
  [ -f "$dir/program.prog" ] || { [ $# -gt 0 ] && record_result "$(basename "$dir")" "no program.prog"; continue; }
  name=$(basename "$dir")
  out=$(mktemp -d)
  args=""
  [ -f "$dir/args" ] && args=$(cat "$dir/args")
  linked=""
  if [ -f "$dir/out-links" ]; then
    while read -r link file; do
      [ -n "$link" ] || continue
      ln -s "$(realpath "$dir/$file")" "$out/$link"
      linked="$linked $file=$(cksum <"$dir/$file" | tr " " _)"
    done <"$dir/out-links"
  fi
  case "$name" in picture_*) ;; *) args="--no-picture $args" ;; esac
  # shellcheck disable=SC2086
  (cd "$dir" && "$minihost" run program.prog --out "$out" --message-ids $args) >"$out/log.txt" 2>&1
  status=$?
  want_status=0
  [ -f "$dir/expected.status" ] && want_status=$(cat "$dir/expected.status")
  why=""
  if [ "$status" != "$want_status" ]; then why="exit status $status, expected $want_status"; fi
  for exp in "$dir"/expected*.tmpl; do
    [ -f "$exp" ] || continue
    base=$(basename "$exp" .tmpl)
    k=${base#expected}; k=${k#-}; [ -z "$k" ] && k=1
    if ! cmp -s "$exp" "$out/tervo-$k.tmpl"; then
      why="$why; template $k differs"
      diff <(tr ';' '\n' <"$exp") <(tr ';' '\n' <"$out/tervo-$k.tmpl" 2>/dev/null) | head -20
    fi
  done
  if [ -f "$dir/expected.ids" ]; then
    got=$(grep -o '^\[[0-9]*/[0-9]*\]' "$out/log.txt" | tr -d '[]')
    want=$(grep -v '^#' "$dir/expected.ids")
    if [ "$got" != "$want" ]; then why="$why; message ids: got [$(echo $got)] expected [$(echo $want)]"; fi
  fi
  if [ -f "$dir/expected.log" ]; then
    while IFS= read -r line; do
      [ -z "$line" ] && continue
      grep -qF -- "$line" "$out/log.txt" || why="$why; log lacks: $line"
    done <"$dir/expected.log"
  fi
  for pair in $linked; do
    file=${pair%%=*}
    [ "$file=$(cksum <"$dir/$file" | tr " " _)" = "$pair" ] || why="$why; $file was changed through a link"
  done
  for got in "$out"/tervo-*.tmpl; do
    [ -f "$got" ] && [ ! -L "$got" ] || continue
    k=$(basename "$got" .tmpl); k=${k#tervo-}
    if [ ! -f "$dir/expected-$k.tmpl" ] && { [ "$k" != 1 ] || [ ! -f "$dir/expected.tmpl" ]; }; then
      why="$why; template $k was written, but the case expects none"
    fi
  done
  case "$name" in picture_*)
    for got in "$out"/tervo-*.tmpl; do
      k=$(basename "$got" .tmpl); k=${k#tervo-}
      [ -f "$got" ] && [ ! -f "${got%.tmpl}.png" ] &&
        ! grep -q "ERROR: The picture of graph $k cannot be drawn" "$out/log.txt" &&
        why="$why; no picture beside $(basename "$got")"
    done ;;
  esac
  if grep -q 'block(s) of the default allocator unfreed' "$out/log.txt"; then why="$why; blocks were left unfreed"; fi
  if grep -q 'is not offered by minihost' "$out/log.txt"; then why="$why; a host operation is not offered"; fi
  if grep -q 'statement refers to the column ' "$out/log.txt"; then why="$why; a column reference is not resolved"; fi
  requests=()
  for got in "$out"/tervo-*.json; do [ -f "$got" ] && requests+=("$got"); done
  faults=$(python3 "$(dirname "${BASH_SOURCE[0]}")/check_case_output.py" "$out/log.txt" \
    ${requests[@]+"${requests[@]}"} 2>&1) || why="$why; ${faults//$'\n'/; }"
  record_result "$name" "$why" "$out/log.txt"
  rm -rf "$out"
done
print_results
[ $fail = 0 ]
