#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: a normal build, an AddressSanitizer +
# UndefinedBehaviorSanitizer build, and a ThreadSanitizer build of the tests labelled "tsan".
# A compile error or a failing test of the normal build stops it before the sanitizer builds.
# The summary at the end gives each stage's result, its test count and its time, and the
# slowest tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
started=$SECONDS
summary=$(mktemp) times=$(mktemp) test_times=$(mktemp)

print_summary() {
  echo "=== Summary"
  cat "$summary"
  echo "--- Time of each stage"
  cat "$times"
  printf '%-52s %5ds\n' "all" $((SECONDS - started))
  echo "--- Slowest tests"
  # awk reads to the end: a reader that stops early would break the pipe under pipefail.
  sort -rn "$test_times" | awk 'NR <= 10 { printf "%8.2fs  %s\n", $1, substr($0, index($0, $2)) }'
}
finish() {
  local rc=$?
  scripts/pulse-server.sh stop >/dev/null 2>&1 || true
  scripts/pipewire-server.sh stop >/dev/null 2>&1 || true
  print_summary
  exit "$rc"
}
trap finish EXIT

timed() {  # what, command...: runs the command and notes its time, and whether it failed
  local what=$1 begun=$SECONDS rc=0
  shift
  "$@" || rc=$?
  printf '%-52s %5ds%s\n' "$what" $((SECONDS - begun)) "$( ((rc == 0)) || echo '  FAILED')" >>"$times"
  return "$rc"
}

timed "packages" bash scripts/install-packages.sh

jobs=$(nproc)
configure() {  # folder, extra cmake arguments...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}
build() {  # folder, targets...
  local dir=$1
  shift
  cmake --build "$dir" -j "$jobs" ${1:+--target "$@"}
}
stage_build() {  # stage name, folder, build targets (empty for all), cmake arguments...
  local stage=$1 dir=$2 targets=$3
  shift 3
  if ! timed "$stage: configure" configure "$dir" "$@" ||
    ! timed "$stage: build" build "$dir" $targets; then
    echo "$stage: FAILED to build" >>"$summary"
    exit 1
  fi
}

# The audio tests talk to a private PulseAudio server laid out like a desktop.
eval "$(scripts/pulse-server.sh start)"
export QT_QPA_PLATFORM=offscreen

# Runs one stage's tests. Tests that failed amid the parallel run are run again one at a time:
# the recordings run in real time, and a machine loaded by other tests can starve their devices.
# A test that also fails alone fails the stage; either way the summary at the end names it.
failed_tests() {  # build folder: the names of the tests its last run failed
  cut -d: -f2 "$1/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | tr '\n' ' ' || true
}
note_test_times() {  # stage name, ctest output: each test's time, for the slowest of the run
  sed -nE "s/^.*Test +#[0-9]+: ([^ ]+) .*Passed +([0-9.]+) sec$/\2 \1 ($1)/p" "$2" >>"$test_times"
}
run_tests() {  # stage name, build folder, ctest arguments...
  local stage=$1 dir=$2 output count
  shift 2
  output=$(mktemp)
  count=$(ctest --test-dir "$dir" -N "$@" | sed -nE 's/^Total Tests: ([0-9]+)$/\1/p')
  if ctest --test-dir "$dir" --output-on-failure "$@" | tee "$output"; then
    echo "$stage: passed, $count tests" >>"$summary"
    note_test_times "$stage" "$output"
    return
  fi
  note_test_times "$stage" "$output"
  local failed
  failed=$(failed_tests "$dir")
  echo "=== $stage: running again one at a time: $failed"
  if ctest --test-dir "$dir" --output-on-failure --rerun-failed -j 1; then
    echo "$stage: passed, $count tests; failed amid the parallel run and passed alone: $failed" >>"$summary"
  else
    echo "$stage: FAILED: $(failed_tests "$dir") ($count tests)" >>"$summary"
    return 1
  fi
}
# A sanitizer stage builds only some programs: it must still find every test the normal build
# has under the same selection, or a program left out of its build would go unnoticed.
check_same_tests() {  # stage name, build folder, ctest selection...
  local stage=$1 dir=$2 here normal
  shift 2
  here=$(ctest --test-dir "$dir" -N "$@" | sed -nE 's/^Total Tests: ([0-9]+)$/\1/p')
  normal=$(ctest --test-dir build -N "$@" | sed -nE 's/^Total Tests: ([0-9]+)$/\1/p')
  if [[ $here != "$normal" ]]; then
    echo "$stage: FAILED: finds $here tests where the normal build finds $normal" >>"$summary"
    return 1
  fi
}

echo "=== normal build"
stage_build "normal build" build ""
# Tests that record wait on devices in real time, so more run at once than there are cores.
if ! timed "normal build: tests" run_tests "normal build" build -j $((jobs * 2)); then
  echo "The normal build's tests failed: the sanitizer builds are left out." >>"$summary"
  exit 1
fi

echo "=== The sound-server tests again, against PipeWire's PulseAudio server, and the PipeWire cameras"
if pipewire=$(scripts/pipewire-server.sh start); then
  pipewire_tests() { (eval "$pipewire"; run_tests "PipeWire sound server" build -R '^(PulseServerTest|DesktopStateTest|DesktopSoundTest)\.|PipeWireCamera'); }
  timed "PipeWire sound server: tests" pipewire_tests || true
  scripts/pipewire-server.sh stop
else
  echo "PipeWire could not be started on this machine (its logs are above); its run is left out." | tee -a "$summary"
fi

echo "=== AddressSanitizer + UndefinedBehaviorSanitizer build"
stage_build "ASan+UBSan build" build-asan "" -DVEXLO_SANITIZE=address -DVEXLO_BENCHMARKS=OFF
check_same_tests "ASan+UBSan build" build-asan -LE no-asan || true
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$top/scripts/asan.supp" \
LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  timed "ASan+UBSan build: tests" run_tests "ASan+UBSan build" build-asan -j $((jobs * 2)) -LE no-asan || true

echo "=== ThreadSanitizer build"
stage_build "TSan build" build-tsan tsan_tests -DVEXLO_SANITIZE=thread -DVEXLO_BENCHMARKS=OFF
check_same_tests "TSan build" build-tsan -L tsan || true
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/scripts/tsan.supp" \
  timed "TSan build: tests" run_tests "TSan build" build-tsan -j "$jobs" -L tsan || true

! grep -q FAILED "$summary"
