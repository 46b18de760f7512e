#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: a normal build, an AddressSanitizer +
# UndefinedBehaviorSanitizer build, and a ThreadSanitizer build of the tests labelled "tsan".
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-packages.sh

jobs=$(nproc)
configure_and_build() {  # folder, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# The audio tests talk to a private PulseAudio server laid out like a desktop.
eval "$(scripts/pulse-server.sh start)"
trap 'scripts/pulse-server.sh stop; scripts/pipewire-server.sh stop' EXIT
export QT_QPA_PLATFORM=offscreen

# Runs one stage's tests. Tests that failed amid the parallel run are run again one at a time:
# the recordings run in real time, and a machine loaded by other tests can starve their devices.
# A test that also fails alone fails the stage; either way the summary at the end names it.
summary=$(mktemp)
failed_tests() {  # build folder: the names of the tests its last run failed
  cut -d: -f2 "$1/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | tr '\n' ' ' || true
}
run_tests() {  # stage name, build folder, ctest arguments...
  local stage=$1 dir=$2; shift 2
  if ctest --test-dir "$dir" --output-on-failure "$@"; then
    echo "$stage: passed" >>"$summary"
    return
  fi
  local failed
  failed=$(failed_tests "$dir")
  echo "=== $stage: running again one at a time: $failed"
  if ctest --test-dir "$dir" --output-on-failure --rerun-failed -j 1; then
    echo "$stage: passed; failed amid the parallel run and passed alone: $failed" >>"$summary"
  else
    echo "$stage: FAILED: $(failed_tests "$dir")" >>"$summary"
  fi
}

echo "=== normal build"
configure_and_build build
run_tests "normal build" build -j "$jobs"

echo "=== The sound-server tests again, against PipeWire's PulseAudio server"
if pipewire=$(scripts/pipewire-server.sh start); then
  (eval "$pipewire"; run_tests "PipeWire sound server" build -R '^(PulseServerTest|DesktopStateTest|DesktopSoundTest)\.')
  scripts/pipewire-server.sh stop
else
  echo "PipeWire could not be started on this machine (its logs are above); its run is left out."
fi

echo "=== AddressSanitizer + UndefinedBehaviorSanitizer build"
configure_and_build build-asan -DVEXLO_SANITIZE=address
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$top/scripts/asan.supp" \
LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  run_tests "ASan+UBSan build" build-asan -j "$jobs" -LE no-asan

echo "=== ThreadSanitizer build"
configure_and_build build-tsan -DVEXLO_SANITIZE=thread
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/scripts/tsan.supp" \
  run_tests "TSan build" build-tsan -j "$jobs" -L tsan

echo "=== Summary"
cat "$summary"
! grep -q FAILED "$summary"
