#!/usr/bin/env bash
# Times a step whose RATTRMAP= data set has C numbered COLORMODELk columns,
# at each C given, and prints minihost's user CPU time (the least of RUNS
# runs) with its growth from one size to the next. A step that costs about
# as much per column at every size grows like C.
#
# usage: bench/rattrmap_columns.sh MINIHOST [ROWS [RUNS [C...]]]
#        (defaults: 100 rows, 3 runs, C = 1000 4000)
set -eu
minihost=$(realpath "$1")
rows=${2:-100}
runs=${3:-3}
shift $(($# < 3 ? $# : 3))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 4000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_data() {  # DIR C
  local dir=$1 c=$2 k r line=""
  mkdir -p "$dir"
  printf 'lon,lat,pop\n10,50,1\n11,51,2\n' >"$dir/pts.csv"
  for ((k = 1; k <= c; k++)); do line+=",red"; done
  {
    printf 'id,min,max'
    for ((k = 1; k <= c; k++)); do printf ',colormodel%d' "$k"; done
    printf '\n'
    for ((r = 0; r < rows; r++)); do printf 'r,%d,%d%s\n' "$r" "$((r + 1))" "$line"; done
  } >"$dir/rmap.csv"
  cat >"$dir/program.prog" <<'EOF'
proc tervo plotdata=pts rattrmap=rmap nocycleattrs noautolegend;
  openstreetmap;
  scatter x=lon y=lat / colorresponse=pop rattrid=r;
run;
EOF
}

# The least user CPU time of the runs, in seconds.
user_time() {  # DIR
  local best="" t i
  for ((i = 0; i < runs; i++)); do
    t=$( { TIMEFORMAT=%U; time (cd "$1" && "$minihost" run program.prog --out out >/dev/null); } 2>&1 )
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

printf '%8s %6s %10s %8s\n' columns rows user-s growth
previous=""
previous_c=""
for c in "${sizes[@]}"; do
  make_data "$work/c$c" "$c"
  t=$(user_time "$work/c$c")
  growth="-"
  [ -n "$previous" ] && growth=$(awk -v t="$t" -v p="$previous" -v c="$c" -v q="$previous_c" \
    'BEGIN { if (p > 0) printf "%.2fx/%.0fx", t / p, c / q; else print "-" }')
  printf '%8s %6s %10s %8s\n' "$c" "$rows" "$t" "$growth"
  previous=$t
  previous_c=$c
done
