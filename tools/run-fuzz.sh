#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz, clang and libFuzzer, in build-fuzz) and runs each on its
# seed corpus for a while: FUZZ_SECONDS per target (first argument, or the environment;
# default 5). Names after the seconds run only those targets:
#   tools/run-fuzz.sh 600 fuzz_prefab            # one target for ten minutes
# FUZZ_CORES pins every run to those cores (taskset -c, e.g. 0,1), FUZZ_WORKERS runs each
# target in that many processes (libFuzzer's -fork), FUZZ_JOBS targets at once (default 2).
# New inputs go to build-fuzz/corpus-run/<target>, a crash to build-fuzz/crashes/<target>/.
# Exits non-zero when any target crashed; ends with a table.
set -u -o pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-5}}
[ $# -gt 0 ] && shift
chosen="$*"
jobs=${FUZZ_JOBS:-2}
workers=${FUZZ_WORKERS:-1}
cores=${FUZZ_CORES:-}
pin=()
[ -n "$cores" ] && pin=(taskset -c "$cores")
build=${FUZZ_BUILD_DIR:-build-fuzz}
export CC=${CC:-clang} CXX=${CXX:-clang++}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

start=$(date +%s)
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DBRK_FUZZ=ON >"$build/configure.log" 2>&1 || {
  cat "$build/configure.log"; echo "fuzz: configure failed"; exit 1; }
build_targets=fuzz
[ -n "$chosen" ] && build_targets="$chosen fuzz_corpora"
# shellcheck disable=SC2086
"${pin[@]}" ninja -C "$build" -j"$jobs" $build_targets >"$build/build.log" 2>&1 || {
  tail -50 "$build/build.log"; echo "fuzz: build failed"; exit 1; }
echo "fuzz: built in $(( $(date +%s) - start )) s"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
seeds="$build/tests/fuzz/corpus"
targets=$(cat "$build/fuzz-targets.txt")
if [ -n "$chosen" ]; then
  for t in $chosen; do
    grep -qx "$t" "$build/fuzz-targets.txt" || { echo "fuzz: no target $t"; exit 1; }
  done
  targets=$chosen
fi
fork=()
[ "$workers" -gt 1 ] && fork=(-fork="$workers" -ignore_crashes=0)
failed=0
rows=()
build=$(cd "$build" && pwd)
seeds="$build/tests/fuzz/corpus"
# Each target runs in a scratch folder of its own (the mod readers write "mods/m" there).
run_one() {
  local t=$1 work="$build/corpus-run/$1" crashes="$build/crashes/$1" log="$build/fuzz-$1.log"
  mkdir -p "$work" "$crashes" "$build/scratch/$1"
  cd "$build/scratch/$1" || return 1
  "${pin[@]}" "$build/bin/$t" "${fork[@]}" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$crashes/" -print_final_stats=1 "$work" "$seeds/$t" >"$log" 2>&1
}
pids=()
for t in $targets; do
  run_one "$t" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done
wait
printf '%-20s %12s %8s  %s\n' target executions coverage result
for t in $targets; do
  log="$build/fuzz-$t.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  # With -fork the parent prints only its progress lines: the last count is the total.
  [ -z "$runs" ] && [ "$workers" -gt 1 ] && runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  if grep -q 'ERROR: libFuzzer\|ERROR: AddressSanitizer\|runtime error\|SUMMARY: \(Address\|Undefined\)' "$log" ||
     [ -z "$runs" ]; then
    result="CRASH (see $log)"; failed=1
  else
    result=ok
  fi
  printf '%-20s %12s %8s  %s\n' "$t" "${runs:-?}" "${cov:-?}" "$result"
done
echo "fuzz: $(( $(date +%s) - start )) s in all"
exit $failed
