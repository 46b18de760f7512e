#!/usr/bin/env bash
# Starts or stops a private PulseAudio server for the tests, laid out like a desktop: an HDMI
# output first ("vexlo_hdmi"), headphones as the default output ("vexlo_speaker", described
# "Headphones"), and a microphone ("vexlo_microphone", described "Microphone") that hears a
# steady 440 Hz tone. Its socket is in $VEXLO_PULSE_DIR (printed by start).
#   eval "$(scripts/pulse-server.sh start)"   ...   scripts/pulse-server.sh stop
set -eu
dir=${VEXLO_PULSE_DIR:-/tmp/vexlo-pulse}
case "${1:-}" in
  start)
    "$0" stop >/dev/null 2>&1 || true
    mkdir -p "$dir/runtime" "$dir/state"
    chmod 700 "$dir/runtime"
    export XDG_RUNTIME_DIR="$dir/runtime" PULSE_STATE_PATH="$dir/state" PULSE_RUNTIME_PATH="$dir/runtime/pulse"
    cat > "$dir/default.pa" <<'PA'
load-module module-native-protocol-unix
load-module module-null-sink sink_name=vexlo_hdmi sink_properties=device.description=HDMI
load-module module-null-sink sink_name=vexlo_speaker sink_properties=device.description=Headphones
load-module module-sine-source source_name=vexlo_microphone source_properties=device.description=Microphone frequency=440
set-default-sink vexlo_speaker
set-default-source vexlo_microphone
PA
    pulseaudio --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes --disallow-exit -n \
      --file="$dir/default.pa" --log-target=file:"$dir/pulse.log" 2>>"$dir/pulse.log"
    for _ in $(seq 50); do
      pactl info >/dev/null 2>&1 && break
      sleep 0.1
    done
    pactl info >/dev/null 2>&1 || { cat "$dir/pulse.log" >&2; exit 1; }
    echo "export XDG_RUNTIME_DIR='$dir/runtime' PULSE_RUNTIME_PATH='$dir/runtime/pulse' PULSE_SERVER='unix:$dir/runtime/pulse/native'"
    ;;
  stop)
    export XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime/pulse"
    pulseaudio --kill 2>/dev/null || true
    ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
