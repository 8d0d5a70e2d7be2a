#!/usr/bin/env bash
# Times `make test` on fresh clones, as continuous integration runs it: a
# new clone in a temporary folder for each run, then `make test` there, on
# two cores (taskset -c 0,1, JOBS=2) and on all cores, with the compiler
# cache off (cold) and filled by an earlier build of the same commit
# (warm).  Prints the wall-clock time of each run, split into the build
# and the test run, the processor time it took (which a busy machine
# changes little), and the machine's load before and after.  Not run by
# the tests: it takes from ten minutes to an hour.
#
#   scripts/time-test-suite.sh [--cores 2|all|both] [--cache cold|warm|both]
#                              [--ref COMMIT] [--repo PATH] [--keep]
#
# --ref      the commit to clone (default HEAD of the repository)
# --repo     the repository to clone (default the one holding this script)
# --keep     leave the temporary folder (clones, logs, cache) in place
#
# The warm runs use a compiler cache of their own in the temporary folder,
# filled first by one untimed `make test` on all cores of another clone,
# so that neither the user's cache nor another engineer's build decides
# the figure.  Each run's whole output goes to a log in the temporary
# folder; its name is printed when a run fails.
set -euo pipefail

cores=both
cache=both
repo="$(cd "$(dirname "$0")/.." && pwd)"
ref=HEAD
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores="$2"; shift 2 ;;
    --cache) cache="$2"; shift 2 ;;
    --ref) ref="$2"; shift 2 ;;
    --repo) repo="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
case "$cores" in 2|all|both) ;; *) echo "--cores takes 2, all or both" >&2; exit 2 ;; esac
case "$cache" in cold|warm|both) ;; *) echo "--cache takes cold, warm or both" >&2; exit 2 ;; esac

commit="$(git -C "$repo" rev-parse --verify "$ref^{commit}")"
work="$(mktemp -d /tmp/zlkvg-timing.XXXXXX)"
if [ "$keep" -eq 0 ]; then
  trap 'rm -rf "$work"' EXIT
fi

# The launcher variables of an engineer's shell would decide the cache use
# instead of the project's build; CI has none.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DIR="$work/ccache"

load() { cut -d' ' -f1-3 /proc/loadavg; }

clock() { date +%s.%N; }

minutes() { awk -v s="$1" 'BEGIN { printf "%d:%02d", s / 60, s % 60 }'; }

# A fresh clone of the commit in a folder of its own.
fresh_clone() {
  local dir="$1"
  git clone -q --no-checkout "$repo" "$dir"
  git -C "$dir" checkout -q "$commit"
}

# One timed `make test`: $1 the run's name, $2 "2" or "all", $3 "cold" or
# "warm".
timed_run() {
  local name="$1" where="$2" temperature="$3"
  local dir="$work/$name" log="$work/$name.log"
  fresh_clone "$dir"
  local -a prefix=() jobs
  if [ "$where" = 2 ]; then
    prefix=(taskset -c 0,1)
    jobs=2
  else
    jobs="$(nproc)"
  fi
  local -a env_cache=()
  if [ "$temperature" = cold ]; then
    env_cache=(CCACHE_DISABLE=1)
  else
    ccache -z > /dev/null 2>&1 || true
  fi
  local load_before start end status=0 cpu
  load_before="$(load)"
  start="$(clock)"
  # The processor time of make and everything it ran, in seconds.
  { TIMEFORMAT='%U %S'; time env "${env_cache[@]}" "${prefix[@]}" make -C "$dir" test JOBS="$jobs" \
      > "$log" 2>&1; } 2> "$work/$name.time" || status=$?
  end="$(clock)"
  cpu="$(awk '{ printf "%d", $1 + $2 }' "$work/$name.time")"
  cp "$dir/build-test/.ninja_log" "$work/$name.ninja_log" 2> /dev/null || true
  local total ctest_time build_time hits=""
  total="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
  ctest_time="$(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec.*/\1/p' "$log" | tail -n1)"
  ctest_time="${ctest_time:-0}"
  build_time="$(awk -v t="$total" -v c="$ctest_time" 'BEGIN { print t - c }')"
  if [ "$temperature" = warm ]; then
    hits="$(ccache -s 2>/dev/null | sed -n 's/^ *Hits: *\([0-9]* \/ *[0-9]*\).*/\1/p' | head -n1)"
    [ -n "$hits" ] && hits="  cache hits $hits"
  fi
  local summary
  summary="$(grep -E '^[0-9]+% tests passed' "$log" | tail -n1 || true)"
  printf '%-4s cores %-4s  make test %s  (build %s, ctest %s)  processor time %s  load %s -> %s  %s%s\n' \
    "$where" "$temperature" "$(minutes "$total")" "$(minutes "$build_time")" \
    "$(minutes "$ctest_time")" "$(minutes "$cpu")" "$load_before" "$(load)" \
    "${summary:-no test summary}" "$hits"
  if [ "$status" -ne 0 ]; then
    echo "     make test failed with status $status; its output: $log"
    keep=1
    trap - EXIT
  fi
  rm -rf "$dir"
}

echo "Commit $(git -C "$repo" log -1 --format='%h %s' "$commit")"
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "Load at start: $(load)"

wanted_cores=()
case "$cores" in 2) wanted_cores=(2) ;; all) wanted_cores=(all) ;; both) wanted_cores=(2 all) ;; esac
wanted_cache=()
case "$cache" in cold) wanted_cache=(cold) ;; warm) wanted_cache=(warm) ;; both) wanted_cache=(cold warm) ;; esac

for temperature in "${wanted_cache[@]}"; do
  if [ "$temperature" = warm ] && command -v ccache > /dev/null && [ ! -d "$CCACHE_DIR" ]; then
    # Fill the cache with the same commit built in another folder.
    fresh_clone "$work/fill"
    make -C "$work/fill" test > "$work/fill.log" 2>&1 || true
    rm -rf "$work/fill"
  fi
  if [ "$temperature" = warm ] && ! command -v ccache > /dev/null; then
    echo "ccache is not installed: no warm runs"
    continue
  fi
  for where in "${wanted_cores[@]}"; do
    timed_run "run-$where-$temperature" "$where" "$temperature"
  done
done
echo "Load at end: $(load)"
if [ "$keep" -eq 1 ]; then echo "Logs and clones kept in $work"; fi
