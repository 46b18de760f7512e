#!/usr/bin/env bash
# Installs what is needed, builds, and starts Vexlo: under a virtual display when there is no
# display, and with the test camera and microphone when the machine has no V4L2 capture device.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-packages.sh
cmake -S . -B build -G Ninja >/dev/null
# The program and the engine module it loads; the tests and benchmarks are built by
# scripts/test.sh, or by "cmake --build build" alone.
cmake --build build -j "$(nproc)" --target Vexlo
echo "Built the program. To build the tests and benchmarks too: cmake --build build (scripts/test.sh builds and runs them)."

has_camera=0
for node in /dev/video*; do
  [[ -e $node ]] || continue
  if [[ ! -r $node || ! -w $node ]]; then
    echo "$node cannot be opened by $(id -un): add the user to the video group (sudo usermod -aG video $(id -un)) and log in again."
    continue
  fi
  if v4l2-ctl -d "$node" --info 2>/dev/null | grep -q 'Video Capture'; then has_camera=1; break; fi
done
if ((has_camera == 0)); then
  if pactl info >/dev/null 2>&1; then
    # The sound server's own inputs are recorded: the real sound path, end to end.
    echo "No V4L2 capture device found: starting with the test camera and the sound server's inputs (VEXLO_TEST_DEVICES=camera)."
    export VEXLO_TEST_DEVICES=camera
  else
    echo "No V4L2 capture device found: starting with the test camera and microphone (VEXLO_TEST_DEVICES=1)."
    export VEXLO_TEST_DEVICES=1
  fi
fi
if [[ -z ${DISPLAY:-} ]]; then
  echo "No display: starting under a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/Vexlo
fi
exec build/bin/Vexlo
