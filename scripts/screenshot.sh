#!/usr/bin/env bash
# Takes the README's screenshot (docs/screenshot.png): the program installed into a temporary
# prefix, started under a virtual display with the test camera and microphone, grabbed once its
# window has shown live frames for a few seconds. Run after a build:
#   bash scripts/screenshot.sh [build folder] [output png]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
out=${2:-$top/docs/screenshot.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work VEXLO_TEST_DEVICES=1
mkdir -p "$HOME"

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -euo pipefail
  "$1" & program=$!
  trap "kill $program 2>/dev/null || true" EXIT
  for _ in $(seq 100); do
    xwininfo -root -tree | grep -q "\"Quillon ver:" && break
    sleep 0.2
  done
  sleep 5  # the first connect deploys the libraries; then a few seconds of live picture
  ffmpeg -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" -frames:v 1 "$2"
' screenshot "$work/prefix/bin/Vexlo" "$out"
echo "Wrote $out"
