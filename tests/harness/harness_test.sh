#!/usr/bin/env bash
# Checks scripts/wine-run.sh and the test programs' main: a program that
# tested nothing, or ended before its tests had finished, fails its run; a
# stopped or finished run leaves no process of the program's behind; a
# program's exit code fails its run, also one that a Linux exit status cannot
# hold.
#
#   harness_test.sh WINE_RUN SAMPLE_TESTS.exe PROCESS_TREE.exe EXIT_CODE.exe
set -uo pipefail
wine_run=$1 sample=$2 tree=$3 exit_code=$4
work=$(mktemp -d)
failures=0
left_over=()
finish() {
  # A child this test started and found still running is stopped here, by its id.
  [ ${#left_over[@]} -eq 0 ] || kill -KILL "${left_over[@]}" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run <description> <expected: pass|fail|stopped|an exit code> <text expected in the output> <wine-run arguments...>
run() {
  local description=$1 expected=$2 text=$3 code
  shift 3
  "$wine_run" "$@" >"$work/output" 2>&1
  code=$?
  case $expected in
    pass) [ "$code" -eq 0 ] ;;
    fail) [ "$code" -ne 0 ] && [ "$code" -ne 124 ] ;;
    stopped) [ "$code" -eq 124 ] ;;
    *) [ "$code" -eq "$expected" ] ;;
  esac || { fail "$description: exit code $code, expected $expected"; sed 's/^/  | /' "$work/output"; return 1; }
  grep -qF -- "$text" "$work/output" || { fail "$description: no \"$text\" in the output"; sed 's/^/  | /' "$work/output"; return 1; }
  echo "ok: $description"
}

run "a program whose tests pass" pass "[  PASSED  ] 1 test" "$sample" --gtest_filter=Sample.Passes
run "some tests pass, some skip" pass "[  SKIPPED ] 1 test" "$sample" --gtest_filter=Sample.Passes:Sample.Skips
run "no test matches the filter" fail "no test ran" "$sample" --gtest_filter=Nothing.Here
run "every test skips" fail "every test that ran skipped" "$sample" --gtest_filter=Sample.Skips
run "a test ends the program with code 0" fail "before its tests had finished" "$sample" --gtest_filter=Sample.*
# A Linux exit status holds 8 bits: a code above 255 comes through the job
# runner as 255, and its whole value in the output.
run "a program ends with code 0" pass "ending with 0" "$exit_code" 0
run "a program ends with code 3" 3 "ending with 3" "$exit_code" 3
run "a program ends with code 256" 255 "ended with exit code 256 (0x00000100)" "$exit_code" 256
run "a program ends with code 0xC0000005" 255 "ended with exit code 3221225477 (0xC0000005)" "$exit_code" 0xC0000005

# The Linux ids of the running copies that process_tree started with the token.
children_of() {
  local proc line
  for proc in /proc/[0-9]*; do
    line=$(tr '\0' ' ' 2>/dev/null <"$proc/cmdline") || continue
    [[ $line == *" $1 "*child-of-process-tree* ]] && basename "$proc"
  done
}

# expect_child_gone <description> <token>: the child ends (the Wine server
# ends a job's processes one after another) within a bound.
expect_child_gone() {
  local pids deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    pids=$(children_of "$2")
    [ -z "$pids" ] && { echo "ok: $1: the child ended"; return; }
    sleep 0.1
  done
  fail "$1: the child (Linux process $pids) runs on"
  # shellcheck disable=SC2206
  left_over+=($pids)
}

token=stopped-$$-$RANDOM
FRAMELOFT_RUN_TIMEOUT=30 run "the time-out stops a program that started a child" stopped "process_tree: child" "$tree" "$token" &&
  expect_child_gone "the time-out's stop" "$token"

token=returned-$$-$RANDOM
run "a program returns while its child runs" pass "process_tree: child" "$tree" "$token" return &&
  expect_child_gone "the program's return" "$token"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
