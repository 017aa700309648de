#!/usr/bin/env bash
# Runs each fuzz target for the given number of seconds, from seeds made of
# the end-to-end cases and the inputs kept in tests/fuzz/corpus/TARGET/.
# Fails when any target reports a finding (crash, leak, sanitizer report,
# timeout or memory limit); the input is left in BUILD/fuzz-findings/.
#
# usage: run_fuzzers.sh BUILD SECONDS
set -u
build=$(realpath "$1")
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
cases="$here/../cases"
seeds="$build/fuzz-seeds"
findings="$build/fuzz-findings"
rm -rf "$seeds"
mkdir -p "$seeds/fuzz_program" "$seeds/fuzz_data" "$seeds/fuzz_run" "$findings"

for dir in "$cases"/*/; do
  name=$(basename "$dir")
  if [ -f "$dir/program.prog" ]; then
    cp "$dir/program.prog" "$seeds/fuzz_program/$name.prog"
    # fuzz_run runs a seed from the copy of the case folder its first line names.
    { printf '/* case %s */\n' "$name"; cat "$dir/program.prog"; } >"$seeds/fuzz_run/$name.prog"
  fi
  for csv in "$dir"/*.csv; do
    [ -f "$csv" ] || continue
    case "$csv" in *.vars.csv) continue ;; esac
    sidecar="${csv%.csv}.vars.csv"
    out="$seeds/fuzz_data/$name-$(basename "$csv" .csv)"
    # member, 0x01, sidecar, 0x01, a condition on the first column
    first=$(head -1 "$csv" | cut -d, -f1 | tr -d '"\r')
    { cat "$csv"; printf '\001'; [ -f "$sidecar" ] && cat "$sidecar"; printf '\001%s ne "x" or not (%s = 1)' "$first" "$first"; } >"$out"
  done
done

# What the font libraries keep in their caches at exit is theirs (see the file).
export LSAN_OPTIONS="suppressions=$here/../lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
for target in fuzz_program fuzz_data fuzz_run; do
  corpus="$build/fuzz-corpus/$target"
  mkdir -p "$corpus"
  kept="$here/corpus/$target"
  [ -d "$kept" ] || kept=""
  echo "== $target: $seconds s"
  # shellcheck disable=SC2086
  if ! "$build/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$findings/$target-" "$corpus" "$seeds/$target" $kept \
      >"$findings/$target.log" 2>&1; then
    echo "FAIL $target: a finding; see $findings/$target.log"
    grep -A30 '==ERROR\|runtime error\|SUMMARY' "$findings/$target.log" | head -60
    status=1
  else
    grep '^stat::number_of_executed_units' "$findings/$target.log" || true
  fi
done
exit $status
