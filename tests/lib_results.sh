# shellcheck shell=bash
# The pass/fail bookkeeping that the test scripts share (sourced, not run).
pass=0
fail=0

# record_result NAME WHY [LOG]: an empty WHY passes NAME; otherwise NAME
# fails with WHY (its leading "; " dropped) and the head of LOG.
record_result() {
  if [ -z "$2" ]; then
    pass=$((pass + 1)); echo "ok   $1"
  else
    fail=$((fail + 1)); echo "FAIL $1: ${2#; }"
    if [ -n "${3:-}" ]; then sed 's/^/    | /' "$3" | head -60; fi
  fi
}

print_results() { echo "$pass passed, $fail failed"; }
