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

status=0
echo "=== normal build"
configure_and_build build
ctest --test-dir build --output-on-failure -j "$jobs" || status=1

echo "=== The sound-server tests again, against PipeWire's PulseAudio server"
if pipewire=$(scripts/pipewire-server.sh start); then
  (eval "$pipewire"; ctest --test-dir build --output-on-failure -R '^(PulseServerTest|DesktopStateTest|DesktopSoundTest)\.') || status=1
  scripts/pipewire-server.sh stop
else
  echo "PipeWire could not be started on this machine (its logs are above); its run is left out."
fi

echo "=== AddressSanitizer + UndefinedBehaviorSanitizer build"
configure_and_build build-asan -DVEXLO_SANITIZE=address
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$top/scripts/asan.supp" \
LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE no-asan || status=1

echo "=== ThreadSanitizer build"
configure_and_build build-tsan -DVEXLO_SANITIZE=thread
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/scripts/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L tsan || status=1

exit $status
