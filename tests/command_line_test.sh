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

# Libraries and the registry file of the command line are checked before the
# program runs: a wrong one stops minihost with 2, its ERROR in the log, and
# no line of the program is run (so none is echoed).
mkdir -p "$tmp/lib"
printf 'x\n1\n' >"$tmp/lib/a.csv"
printf 'ACTIVE=mine\nmine/Red=102030\n' >"$tmp/good.reg"
printf 'ACTIVE=mine\nmine/Red=red\n' >"$tmp/bad.reg"
printf 'title "never echoed";\n' >"$tmp/p.prog"
# arguments | exit status | the ERROR line (empty: none, and the program runs)
while IFS='|' read -r args want says; do
  says=${says//TMP/$(cd "$tmp" && pwd -P)}
  # shellcheck disable=SC2086
  (cd "$tmp" && "$minihost" run p.prog --out "$tmp/results" $args) >"$tmp/out.txt" 2>"$tmp/err"
  status=$?
  why=""
  [ "$status" = "$want" ] || why="$why; exit status $status, expected $want"
  [ ! -s "$tmp/err" ] || why="$why; standard error is not empty"
  if [ -n "$says" ]; then
    grep -qxF -- "$says" "$tmp/out.txt" || why="$why; the log lacks: $says"
    ! grep -q 'never echoed' "$tmp/out.txt" || why="$why; the program ran"
  else
    grep -q 'never echoed' "$tmp/out.txt" || why="$why; the program did not run"
  fi
  record_result "minihost run $args" "$why" "$tmp/out.txt"
done <<'CASES'
--lib WORK=NOSUCHDIR|2|ERROR: The folder "TMP/NOSUCHDIR" of library WORK does not exist. Name a folder that holds the library's CSV files.
--lib d=lib --lib 9x=lib|2|ERROR: "9x" is not a library name. A library name has 1 to 8 letters, digits or underscores and does not begin with a digit.
--registry missing-file|2|ERROR: The registry file missing-file of --registry cannot be used: it cannot be read.
--registry lib|2|ERROR: The registry file lib of --registry cannot be used: it is a folder, not a file.
--registry bad.reg|2|ERROR: The registry file bad.reg of --registry cannot be used: line 2: the color Red needs six hexadecimal digits RRGGBB, not "red".
--lib d=lib --lib WORK=lib --registry good.reg|0|
CASES
# The WARNING of a registry file that minihost gives before the program
# runs stands on the results page too, in its first section.
printf 'mine/Red=102030\n' >"$tmp/inactive.reg"
(cd "$tmp" && "$minihost" run p.prog --out "$tmp/page" --registry inactive.reg) >"$tmp/out.txt" 2>"$tmp/err"
status=$?
why=""
[ "$status" = 0 ] || why="$why; exit status $status, expected 0"
says='WARNING: The registry file inactive.reg of --registry has no ACTIVE= line'
grep -qF -- "$says" "$tmp/out.txt" || why="$why; the log lacks: $says"
first_section=$(sed -n '/<section/,/<\/section>/p' "$tmp/page/index.html" | sed '/<\/section>/q')
grep -qF -- "<li class=\"warning\">$says" <<<"$first_section" || why="$why; the page's first section lacks: $says"
record_result "minihost run --registry: the registry's WARNING on the results page" "$why" "$tmp/page/index.html"
# A graph that cannot be written: one ERROR with the reason (the operating
# system's, or why minihost does not write there), no raw host status,
# return code 112, and no file of the graph left half-written; a link at a
# graph's name is never written through and stays as it is.
mkdir -p "$tmp/g/full-tmpl" "$tmp/g/full-json"
printf 'library d "lib";\nproc tervo mapdata=d.m;\n   choromap;\nrun;\n' >"$tmp/g/p.prog"
mkdir -p "$tmp/g/lib"
printf 'ID,LONG,LAT\nA,0,0\nA,1,1\n' >"$tmp/g/lib/m.csv"
printf 'x\n' >"$tmp/g/afile"
ln -s /dev/full "$tmp/g/full-tmpl/tervo-1.tmpl"
ln -s /dev/full "$tmp/g/full-json/tervo-1.json"
# --out | the ERROR line | what the output folder holds afterwards
while IFS='|' read -r out says holds; do
  (cd "$tmp/g" && "$minihost" run p.prog --out "$out") >"$tmp/out.txt" 2>"$tmp/err"
  status=$?
  why=""
  [ "$status" = 1 ] || why="$why; exit status $status, expected 1"
  grep -qxF -- "$says" "$tmp/out.txt" || why="$why; the log lacks: $says"
  [ "$(grep -c '^ERROR: The renderer' "$tmp/out.txt")" = 1 ] || why="$why; not exactly one ERROR of the renderer"
  if [ -z "$holds" ]; then
    # No folder there, so no results page either: one ERROR says so.
    [ "$(grep -c "^ERROR: The results page $out/index.html cannot be written: " "$tmp/out.txt")" = 1 ] ||
      why="$why; not exactly one ERROR of the results page"
  else
    ! grep -q '^ERROR: The results page' "$tmp/out.txt" || why="$why; the results page was not written"
  fi
  ! grep -q 'host service failed' "$tmp/out.txt" || why="$why; a raw host status is logged"
  grep -qxF 'NOTE: Step 1 (TERVO) ended with return code 112.' "$tmp/out.txt" || why="$why; the return code is not 112"
  got=$( (cd "$tmp/g" && [ -d "$out" ] && ls -A "$out" | tr '\n' ' ') )
  [ "$got" = "$holds" ] || why="$why; the folder holds [$got], expected [$holds]"
  record_result "minihost run --out $out" "$why" "$tmp/out.txt"
done <<'CASES'
afile|ERROR: The renderer cannot write afile/tervo-1.tmpl: afile is not a folder. Give --out a folder that minihost can write.|
afile/sub/deeper|ERROR: The renderer cannot write afile/sub/deeper/tervo-1.tmpl: afile is not a folder. Give --out a folder that minihost can write.|
full-tmpl|ERROR: The renderer cannot write full-tmpl/tervo-1.tmpl: it is a symbolic link. minihost writes a graph's files only over files it wrote itself; move that file away, or give --out another folder.|index.html tervo-1.tmpl 
full-json|ERROR: The renderer cannot write full-json/tervo-1.json: it is a symbolic link. minihost writes a graph's files only over files it wrote itself; move that file away, or give --out another folder.|index.html tervo-1.json 
CASES
# A write that fails half-way (here: no file may grow) takes the file back.
mkdir -p "$tmp/g/small"
( trap '' XFSZ; ulimit -f 0; cd "$tmp/g" && "$minihost" run p.prog --out small 2>"$tmp/err" ) | cat >"$tmp/out.txt"
why=""
says='ERROR: The renderer cannot write small/tervo-1.tmpl: File too large. Give --out a folder that minihost can write.'
grep -qxF -- "$says" "$tmp/out.txt" || why="$why; the log lacks: $says"
[ -z "$(ls -A "$tmp/g/small")" ] || why="$why; the folder holds [$(ls -A "$tmp/g/small" | tr '\n' ' ')], expected []"
record_result "minihost run --out small (no file may grow)" "$why" "$tmp/out.txt"
# The output folder is there before the first step: TMPLOUT= may write
# into it on the first run.
printf 'library d "lib";\nproc tervo mapdata=d.m tmplout="fresh/deeper/graph.tmpl";\n   choromap;\nrun;\n' >"$tmp/g/f.prog"
(cd "$tmp/g" && "$minihost" run f.prog --out fresh/deeper) >"$tmp/out.txt" 2>"$tmp/err"
status=$?
why=""
[ "$status" = 0 ] || why="$why; exit status $status, expected 0"
head -n 1 "$tmp/g/fresh/deeper/graph.tmpl" 2>/dev/null | grep -qxF 'proc template;' || why="$why; the TMPLOUT= file was not written"
[ -f "$tmp/g/fresh/deeper/tervo-1.tmpl" ] || why="$why; graph 1 was not written"
record_result "minihost run: TMPLOUT= into a new --out folder" "$why" "$tmp/out.txt"
# TMPLOUT= never writes over the loaded module (the built one under another
# name, or --module) nor the registry file: the run goes on, and each file
# is as it was.
module="$(dirname "$minihost")/libkavtervo.so"
cp "$module" "$tmp/g/copy.so"
ln "$module" "$tmp/g/built.so"
cp "$tmp/good.reg" "$tmp/g/colors.reg"
# --module | the TMPLOUT= file | what the ERROR says it is
while IFS='|' read -r use target is; do
  printf 'library d "lib";\nproc tervo mapdata=d.m tmplout="%s";\n   choromap;\nrun;\n' "$target" >"$tmp/g/t.prog"
  cp "$tmp/g/$target" "$tmp/before"
  # shellcheck disable=SC2086
  (cd "$tmp/g" && "$minihost" run t.prog --out out --registry colors.reg $use) >"$tmp/out.txt" 2>"$tmp/err"
  status=$?
  why=""
  [ "$status" = 1 ] || why="$why; exit status $status, expected 1"
  says="ERROR: TMPLOUT= names the file \"$target\", but it is $is. The template is not written to it and the file is left as it is; name another file."
  grep -qxF -- "$says" "$tmp/out.txt" || why="$why; the log lacks: $says"
  grep -qxF 'NOTE: Step 1 (TERVO) ended with return code 0.' "$tmp/out.txt" || why="$why; the step did not end with 0"
  cmp -s "$tmp/before" "$tmp/g/$target" || why="$why; $target changed"
  record_result "minihost run $use: TMPLOUT=\"$target\"" "$why" "$tmp/out.txt"
done <<'CASES'
--module ./copy.so|copy.so|the loaded module
|built.so|the loaded module
|colors.reg|the registry file
CASES
# A data set that the memory there is cannot hold (the address space is
# limited in a child shell): one ERROR naming it and no other, the step ends
# with 1016 and minihost with 1, and nothing aborts. The sanitizers reserve more address
# space than the limit allows, so a sanitized minihost skips this.
if ldd "$minihost" 2>/dev/null | grep -q 'libasan'; then
  echo "skipped: the memory limit case (minihost is built with the sanitizers)"
else
  mkdir -p "$tmp/big"
  awk 'BEGIN { print "x,y,g"; for (i = 0; i < 2000000; i++) printf "%d,%d,%c\n", i % 90, i % 80, 97 + i % 5 }' \
    >"$tmp/big/pts.csv"
  printf 'proc tervo plotdata=pts noautolegend;\n   openstreetmap;\n   scatter x=x y=y / group=g;\nrun;\n' \
    >"$tmp/big/p.prog"
  (ulimit -v 60000 && cd "$tmp/big" && "$minihost" run p.prog --out "$tmp/big/out") >"$tmp/out.txt" 2>"$tmp/err"
  status=$?
  why=""
  [ "$status" = 1 ] || why="$why; exit status $status, expected 1"
  [ ! -s "$tmp/err" ] || why="$why; standard error is not empty"
  for line in "ERROR: minihost's data library (holding the data set WORK.PTS) ran out of memory; the step cannot go on as asked." \
              "NOTE: Step 1 (TERVO) ended with return code 1016."; do
    grep -qxF -- "$line" "$tmp/out.txt" || why="$why; the log lacks: $line"
  done
  [ ! -e "$tmp/big/out/tervo-1.tmpl" ] || why="$why; a graph was written"
  errors=$(grep -c '^ERROR:' "$tmp/out.txt")
  [ "$errors" = 1 ] || why="$why; $errors ERROR lines, expected the one"
  record_result "minihost run with a data set larger than the memory" "$why" "$tmp/out.txt"
fi
print_results
[ $fail = 0 ]
