#!/usr/bin/env bash
# Starts or stops a private PipeWire with its PulseAudio server for the tests, laid out like the
# PulseAudio test server (scripts/pulse-server.sh): an HDMI output first, headphones
# "vexlo_speaker" as the default output, a microphone "vexlo_microphone" that hears 440 Hz (a
# pipe source fed with a tone, as PipeWire's server has no sine source). WirePlumber needs a
# session bus, so a private one is started. Everything lives in $VEXLO_PIPEWIRE_DIR.
#   eval "$(scripts/pipewire-server.sh start)"   ...   scripts/pipewire-server.sh stop
set -eu
dir=${VEXLO_PIPEWIRE_DIR:-/tmp/vexlo-pipewire}
case "${1:-}" in
  start)
    "$0" stop >/dev/null 2>&1 || true
    mkdir -p "$dir/runtime" "$dir/config/pipewire/pipewire.conf.d" "$dir/state"
    chmod 700 "$dir/runtime"
    # The microphone is a pipe source, which has no clock of its own. Left alone, PipeWire hands it
    # to whatever driver is running, a camera node's 30 cycles a second among them, and it then
    # gives a third of its sound; in the dummy driver's group it runs at its rate, as a sound
    # card's source does at its card's.
    cat >"$dir/config/pipewire/pipewire.conf.d/vexlo-microphone.conf" <<CONF
context.modules = [
  { name = libpipewire-module-pipe-tunnel
    args = { tunnel.mode = source pipe.filename = "$dir/microphone"
             audio.format = S16LE audio.rate = 44100 audio.channels = 1 audio.position = [ MONO ]
             stream.props = { node.name = vexlo_microphone node.description = Microphone
                              media.class = Audio/Source node.group = pipewire.dummy } } }
]
CONF
    export XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state"
    unset PULSE_RUNTIME_PATH
    export PULSE_SERVER="unix:$dir/runtime/pulse/native"
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$dir/pids")
    export DBUS_SESSION_BUS_ADDRESS=$bus
    for program in pipewire wireplumber pipewire-pulse; do
      "$program" >"$dir/$program.log" 2>&1 &
      echo $! >>"$dir/pids"
      sleep 0.5
    done
    for _ in $(seq 50); do
      pactl info >/dev/null 2>&1 && break
      sleep 0.1
    done
    pactl info >/dev/null 2>&1 || { cat "$dir"/*.log >&2; exit 1; }
    pactl load-module module-null-sink sink_name=vexlo_hdmi sink_properties=device.description=HDMI >/dev/null
    pactl load-module module-null-sink sink_name=vexlo_speaker sink_properties=device.description=Headphones >/dev/null
    ffmpeg -nostdin -loglevel error -re -f lavfi -i sine=frequency=440:sample_rate=44100 -af volume=0.5 \
      -f s16le -ac 1 -y "$dir/microphone" >"$dir/tone.log" 2>&1 &
    echo $! >>"$dir/pids"
    pactl set-default-sink vexlo_speaker
    pactl set-default-source vexlo_microphone
    # The session manager applies the defaults a moment later.
    for _ in $(seq 50); do
      [[ $(pactl get-default-sink) == vexlo_speaker && $(pactl get-default-source) == vexlo_microphone ]] && break
      sleep 0.1
    done
    echo "export XDG_RUNTIME_DIR='$dir/runtime' PULSE_SERVER='$PULSE_SERVER' DBUS_SESSION_BUS_ADDRESS='$bus'"
    ;;
  stop)
    if [[ -f $dir/pids ]]; then
      while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$dir/pids"
      rm -f "$dir/pids"
    fi
    ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
