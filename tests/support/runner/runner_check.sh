#!/usr/bin/env bash
# Checks gtestrun on the sample cases (sample_cases.cpp):
#   runner_check.sh <gtestrun> <sample program>
# The listing makes a shard test per shard and a case test per case (a
# disabled case disabled); a shard's run gives each case the verdict and
# output of its own: a failure, a skip, a crash and a hang are put on the
# case they happened in and the cases after it still run; a process that
# fails after its cases passed has each of them run alone to find the one.
# Results of an older program are not taken.
set -euo pipefail
runner="$1"
work="$(mktemp -d /tmp/gtestrun-check.XXXXXX)"
trap 'rm -rf "$work"' EXIT
# A copy, so that its time can be changed below.
sample="$work/sample"
cp "$2" "$sample"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# --- the listing ---
"$runner" discover sample "$sample" 2 "$work" "$work/tests.cmake" "$work" "ONE=1;TWO=2" 60 2
for shard in 'sample/shard-1-of-2' 'sample/shard-2-of-2'; do
  grep -qF "add_test([=[$shard]=]" "$work/tests.cmake" || fail "no shard test $shard"
done
for name in Sample.Passes Sample.Fails Crash.Aborts Few/Numbers.IsSmall/2; do
  grep -qF "add_test([=[$name]=]" "$work/tests.cmake" || fail "no case test $name"
done
grep -qF 'set_tests_properties([=[Sample.DISABLED_IsNotRun]=] PROPERTIES DISABLED TRUE' "$work/tests.cmake" ||
  fail "the disabled case is not a disabled test"
grep -qF 'ENVIRONMENT [=[ONE=1;TWO=2]=]' "$work/tests.cmake" || fail "the shards lack their environment"
grep -qF 'PROCESSORS 2' "$work/tests.cmake" || fail "the shards do not take their slots"
count="$(grep -c 'FIXTURES_REQUIRED' "$work/tests.cmake")"
[ "$count" -eq 13 ] || fail "$count case tests, not 13"

# expect <results> <case> <exit status> [text the output holds]
expect() {
  local results="$1" name="$2" want="$3" text="${4:-}" got=0 out
  out="$("$runner" check "$results" "$sample" "$name")" || got=$?
  [ "$got" -eq "$want" ] || fail "$name: check ended with $got, not $want; output: $out"
  if [ -n "$text" ] && ! grep -qF -- "$text" <<< "$out"; then
    fail "$name: the output lacks \"$text\": $out"
  fi
}

# --- a crash and a hang amid passing, failing and skipped cases ---
cat > "$work/a.shard" <<'SHARD'
filter Sample.*:Crash.*:Hang.*:Few/Numbers.*
case Sample.Passes
case Sample.Fails
case Sample.Skips
case Sample.PrintsWithoutLineFeed
case Crash.Aborts
case Crash.RunsAfterTheCrash
case Hang.Sleeps
case Hang.RunsAfterTheHang
case Few/Numbers.IsSmall/0
case Few/Numbers.IsSmall/1
case Few/Numbers.IsSmall/2
SHARD
status=0
GTESTRUN_SAMPLE_HANG=1 "$runner" run "$sample" "$work/a.shard" "$work/a.results" 10 > "$work/a.out" || status=$?
[ "$status" -eq 0 ] || fail "the run ended with $status: $(cat "$work/a.out")"
expect "$work/a.results" Sample.Passes 0
expect "$work/a.results" Sample.Fails 1 "the sum is checked"
expect "$work/a.results" Sample.Skips 77 "nothing to do here"
expect "$work/a.results" Sample.PrintsWithoutLineFeed 0 "partial line"
expect "$work/a.results" Crash.Aborts 1 "about to abort"
expect "$work/a.results" Crash.Aborts 1 "during this case"
expect "$work/a.results" Crash.RunsAfterTheCrash 0
expect "$work/a.results" Hang.Sleeps 1 "did not end within 10 s"
expect "$work/a.results" Hang.RunsAfterTheHang 0
expect "$work/a.results" Few/Numbers.IsSmall/0 0
expect "$work/a.results" Few/Numbers.IsSmall/2 1 "GetParam() = 7"
expect "$work/a.results" Sample.Unknown 1 "has no result"

# --- a process that fails at its end, after its cases passed ---
cat > "$work/b.shard" <<'SHARD'
filter Late.*:Sample.Passes
case Late.EndsTheProcessBadlyAtExit
case Late.PassesAlone
case Sample.Passes
SHARD
status=0
"$runner" run "$sample" "$work/b.shard" "$work/b.results" 60 > "$work/b.out" || status=$?
[ "$status" -eq 0 ] || fail "the run ended with $status: $(cat "$work/b.out")"
expect "$work/b.results" Late.EndsTheProcessBadlyAtExit 1 "exit status 3"
expect "$work/b.results" Late.PassesAlone 0
expect "$work/b.results" Sample.Passes 0

# --- results of an older program ---
touch -d '+1 minute' "$sample"
expect "$work/a.results" Sample.Passes 1 "not those of the current"

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "gtestrun: all checks passed"
