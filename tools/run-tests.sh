#!/usr/bin/env bash
# Installs what is missing, builds the whole tree once with AddressSanitizer + UBSan and runs
# every test there (the real-window ones under Xvfb, the whole game played headless beside
# them), then builds the threaded code and its tests with ThreadSanitizer (begun beside the
# first tests, on the CPU time they leave) and runs those; last, each fuzz target runs for a few
# seconds on its seed corpus (tools/run-fuzz.sh). Each test program runs as one
# process (or a few shards of it); the test cases are counted from their XML reports. Prints
# the time of each stage and ends with one line "tests: N passed, N failed, N skipped".
# Both builds use clang; the files of the engine, the game and each test program are compiled
# in batches (BRK_UNITY). Pass BRK_JOBS to set the number of parallel jobs.
set -uo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=${BRK_JOBS:-$(nproc)}
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$top"
passed=0
failed=0
skipped=0
status=0
run_start=$SECONDS
stage_name=""
stage_start=$SECONDS
stage_times=()

stage() {
  if [ -n "$stage_name" ]; then
    stage_times+=("$(printf '%5ds  %s' $(( SECONDS - stage_start )) "$stage_name")")
  fi
  stage_name=$1
  stage_start=$SECONDS
  echo "== $1 ($(( SECONDS - run_start ))s so far)"
}

# The value of attribute $2 on the first <testsuites> line of the XML report $1.
xml_count() {
  sed -nE "/<testsuites /{s/.* $2=\"([0-9]+)\".*/\1/p;q}" "$1"
}

# Runs ctest in a build folder and adds the test cases of its programs' XML reports to the
# totals; a program that failed without a failing case in its report (a crash, a leak found
# at exit, a time-out) counts as one failure. ctest_wrapper, when set, is a command that
# ctest runs under.
run_ctest() {
  local dir=$1
  shift
  local log results=${ctest_results:-$dir/test-results}
  log=$(mktemp)
  rm -rf "$results"
  mkdir -p "$results"
  # shellcheck disable=SC2086
  (cd "$dir" && ${ctest_wrapper:-} ctest -j"$jobs" --output-on-failure "$@") 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  if ! grep -qE 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log"; then
    echo "run-tests: ctest in $dir ran no test or did not finish"
    failed=$(( failed + 1 ))
    status=1
    rm -f "$log"
    return
  fi
  local report cases fails errors skips
  for report in "$results"/*.xml; do
    [ -f "$report" ] || continue
    cases=$(xml_count "$report" tests)
    fails=$(xml_count "$report" failures)
    errors=$(xml_count "$report" errors)
    skips=$(grep -c 'result="skipped"' "$report")
    passed=$(( passed + ${cases:-0} - ${fails:-0} - ${errors:-0} - skips ))
    failed=$(( failed + ${fails:-0} + ${errors:-0} ))
    skipped=$(( skipped + skips ))
  done
  local name
  while read -r name; do
    report=$results/$name.xml
    if [ ! -f "$report" ] || [ "$(( $(xml_count "$report" failures) + $(xml_count "$report" errors) ))" -eq 0 ]; then
      echo "run-tests: $name failed outside its test cases (a crash, a leak or a time-out)"
      failed=$(( failed + 1 ))
    fi
  done < <(sed -n '/^The following tests FAILED:/,$p' "$log" | sed -nE 's/^[[:space:]]+[0-9]+ - ([^ ]+) \(.*\)$/\1/p')
  rm -f "$log"
  [ "$rc" -eq 0 ] || status=1
}

build() {
  local dir=$1
  shift
  cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null || return 1
  ninja -C "$dir" -j"$jobs" || return 1
}

stage "install"
bash tools/install-deps.sh || exit 1

stage "include check"
bash tools/check-includes.sh || exit 1

export CC=clang CXX=clang++
# LeakSanitizer's own record of dynamic TLS blocks guesses a glibc block header that this glibc
# does not write: a block that starts 16 bytes into a page gives it a made-up range, and its
# thread walk faults at the leak check. Without it the loader's TLS blocks are plain heap
# blocks, reached through each thread's own TLS. The test programs, the game and the save
# writer default to it themselves (plat/sanitizer.h); here it reaches every other program.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/tools/tsan.supp"
# Mesa's software rasteriser with four threads on every machine. (The leak check's fault once
# put down to two threads was the TLS guess above: the thread count only moves the heap's
# layout, and with it where the guessed block lands.)
lp_threads=${LP_NUM_THREADS:-4}
export LP_NUM_THREADS=$lp_threads

tsan_targets=(engine_jobs_tests engine_lua_threads_tests engine_render_threads_tests engine_scene_threads_tests
  engine_material_threads_tests platform_threads_tests game_world_threads_tests game_app_threads_tests
  game_frame_threads_tests game_map_threads_tests navigation_threads_tests game_save_threads_tests)

# The ThreadSanitizer build of the threaded code and its tests; the packs and sounds are the
# first build's, not made again.
build_tsan() {
  local data_from=()
  if [ -d "$top/build-asan/packs" ] && [ -d "$top/build-asan/sounds" ]; then
    data_from=(-DBRK_DATA_FROM="$top/build-asan")
  fi
  cmake -S "$top" -B "$top/build-tsan" -G Ninja -DBRK_SANITIZE=thread -DBRK_UNITY=ON "${data_from[@]}" >/dev/null &&
    ninja -C "$top/build-tsan" -j"$jobs" "${tsan_targets[@]}"
}

stage "AddressSanitizer + UBSan build"
tsan_pid=""
tsan_log=$(mktemp)
if build "$top/build-asan" -DBRK_SANITIZE=address -DBRK_UNITY=ON; then
  # The tests leave part of the cores idle (the real-window ones most of the time): the
  # second build runs beside them at idle priority, so it only takes what they leave.
  if command -v chrt >/dev/null && chrt -i 0 true 2>/dev/null; then
    # The idle class is set before the build starts anything, so every compiler inherits it.
    (chrt -i -p 0 "$BASHPID" >/dev/null; build_tsan > "$tsan_log" 2>&1; echo $? > "$tsan_log.rc") &
    tsan_pid=$!
  fi
  stage "tests"
  # Here the test programs run side by side on every core: the rasteriser draws on each
  # program's own thread, since its worker threads would only add their hand-overs.
  export LP_NUM_THREADS=0
  run_ctest "$top/build-asan" -LE 'xvfb|whole'
  export LP_NUM_THREADS=$lp_threads
  stage "tests with a real window under Xvfb"
  # The whole game played headless runs beside them: the real-window tests leave a core
  # mostly idle. Its counts come back through a file.
  whole_log=$(mktemp)
  (passed=0 failed=0 skipped=0 status=0
    ctest_results="$top/build-asan/test-results-whole" run_ctest "$top/build-asan" -L whole > "$whole_log" 2>&1
    echo "$passed $failed $skipped $status" > "$whole_log.counts") &
  whole_pid=$!
  # One X server for all of them; the tests are marked to run one after the other.
  SDL_VIDEODRIVER=x11 ctest_wrapper="xvfb-run -a" run_ctest "$top/build-asan" -L xvfb
  stage "the whole game played twice, headless (what was left after the real-window tests)"
  wait "$whole_pid"
  cat "$whole_log"
  read -r whole_passed whole_failed whole_skipped whole_status < "$whole_log.counts" ||
    { whole_passed=0; whole_failed=1; whole_skipped=0; whole_status=1; }
  passed=$(( passed + whole_passed ))
  failed=$(( failed + whole_failed ))
  skipped=$(( skipped + whole_skipped ))
  [ "$whole_status" -eq 0 ] || status=1
  rm -f "$whole_log" "$whole_log.counts"
else
  echo "run-tests: build failed"; status=1; failed=$(( failed + 1 ))
fi

tsan_ok=0
if [ -n "$tsan_pid" ]; then
  stage "ThreadSanitizer build of the threaded code (what was left after the tests)"
  wait "$tsan_pid"
  if [ "$(cat "$tsan_log.rc" 2>/dev/null)" = 0 ]; then
    tsan_ok=1
    tail -n 1 "$tsan_log"
  else
    tail -n 60 "$tsan_log"
  fi
else
  stage "ThreadSanitizer build of the threaded code"
  build_tsan && tsan_ok=1
fi
if [ "$tsan_ok" = 1 ]; then
  stage "ThreadSanitizer tests"
  # The rasteriser draws on each program's own thread here too: Mesa's worker threads, not
  # built for the sanitizer, free a fence that the thread which signalled it still holds.
  export LP_NUM_THREADS=0
  run_ctest "$top/build-tsan" -L jobs
  export LP_NUM_THREADS=$lp_threads
else
  echo "run-tests: sanitizer build failed"; status=1; failed=$(( failed + 1 ))
fi
rm -f "$tsan_log" "$tsan_log.rc"

# Each reader of outside data, fuzzed for a few seconds on its seed corpus: a target counts as
# one test, failed when it crashed.
stage "fuzz targets on their seed corpora"
fuzz_log=$(mktemp)
FUZZ_JOBS=$jobs bash tools/run-fuzz.sh 2>&1 | tee "$fuzz_log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
fuzz_ok=$(grep -cE '^fuzz_[a-z_]+ +[0-9]+ +[0-9]+ +ok$' "$fuzz_log")
fuzz_bad=$(grep -cE '^fuzz_[a-z_]+ .*CRASH' "$fuzz_log")
if [ "$fuzz_ok" -eq 0 ] && [ "$fuzz_bad" -eq 0 ]; then
  fuzz_bad=1
  status=1
fi
passed=$(( passed + fuzz_ok ))
failed=$(( failed + fuzz_bad ))
rm -f "$fuzz_log"

stage "done"
echo "== time of each stage"
printf '%s\n' "${stage_times[@]}"
printf '%5ds  %s\n' $(( SECONDS - run_start )) "in all"
echo "tests: $passed passed, $failed failed, $skipped skipped"
exit $status
