#!/usr/bin/env bash
# A private sound server for the sound tests, that can never touch a user's server: its own
# runtime and home folders, its own socket, no idle exit, no daemonizing. Its one sink, "qelm_sink",
# writes what it plays (s16le, 44100 Hz, mono) into the FIFO DIR/sink.fifo, so a test reads exactly
# the samples the server played; its one source, "qelm_source", reads DIR/source.fifo.
# KIND is pulseaudio (the default: PulseAudio with no default script) or pipewire (PipeWire with
# WirePlumber and its PulseAudio service, on a session bus of its own, at 44100 Hz throughout).
#   pulse_daemon.sh start DIR [KIND]  starts it (DIR/pulse.sock; the process group in DIR/daemon.pid)
#   pulse_daemon.sh stop DIR          stops it by its process group
#   pulse_daemon.sh drain DIR         reads away what waits in the source's pipe: the source reads it
#                                     only while a stream records, so what an earlier test wrote can
#                                     still be there, and would complete a take at once
set -u
action="$1"
dir="$(realpath -m "$2")"
kind="${3:-pulseaudio}"
case "$action" in
  start)
    rm -rf "$dir"
    mkdir -p "$dir/run" "$dir/home"
    if [ "$kind" = pipewire ]; then
      mkdir -p "$dir/home/.config/pipewire/pipewire.conf.d"
      printf 'context.properties = {\n  default.clock.rate = 44100\n  default.clock.allowed-rates = [ 44100 ]\n}\n' \
        > "$dir/home/.config/pipewire/pipewire.conf.d/rate.conf"
      # WirePlumber leaves without a session bus: the three run on one of their own. WirePlumber and
      # the PulseAudio service start once PipeWire's socket is there.
      # Its nodes log at info level, so that its own "client too slow" says when its graph fell a
      # cycle behind (see listen_test.sh).
      HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/home/.config" PULSE_RUNTIME_PATH="$dir/run/pulse" \
        PIPEWIRE_DEBUG="2,pw.node:3" setsid dbus-run-session -- sh -c 'pipewire & n=0; while [ ! -S "$XDG_RUNTIME_DIR/pipewire-0" ] && [ $n -lt 100 ]; do sleep 0.05; n=$((n + 1)); done
                                          wireplumber & pipewire-pulse & wait' \
        < /dev/null > "$dir/daemon.log" 2>&1 &
      echo $! > "$dir/daemon.pid"
      export PULSE_SERVER="unix:$dir/run/pulse/native"
      for _ in $(seq 100); do
        if pactl info > /dev/null 2>&1; then
          ln -s "$dir/run/pulse/native" "$dir/pulse.sock"
          pactl load-module module-pipe-sink sink_name=qelm_sink file="$dir/sink.fifo" format=s16le rate=44100 channels=1 > /dev/null &&
            pactl load-module module-pipe-source source_name=qelm_source file="$dir/source.fifo" format=s16le rate=44100 channels=1 > /dev/null &&
            pactl set-default-sink qelm_sink && pactl set-default-source qelm_source && exit 0
          break
        fi
        sleep 0.1
      done
      echo "pulse_daemon: PipeWire did not start; its log:"
      cat "$dir/daemon.log" 2>/dev/null
      exit 1
    fi
    HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/home/.config" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
      --use-pid-file=no --disable-shm=yes --log-target=file:"$dir/daemon.log" \
      -L "module-pipe-sink sink_name=qelm_sink file=$dir/sink.fifo format=s16le rate=44100 channels=1 use_system_clock_for_timing=yes" \
      -L "module-pipe-source source_name=qelm_source file=$dir/source.fifo format=s16le rate=44100 channels=1" \
      -L "module-native-protocol-unix socket=$dir/pulse.sock auth-anonymous=1" < /dev/null > /dev/null 2>&1 &
    echo $! > "$dir/daemon.pid"
    for _ in $(seq 100); do
      PULSE_SERVER="unix:$dir/pulse.sock" pactl set-default-source qelm_source > /dev/null 2>&1 && exit 0
      kill -0 "$(cat "$dir/daemon.pid")" 2>/dev/null || break
      sleep 0.1
    done
    echo "pulse_daemon: the daemon did not start; its log:"
    cat "$dir/daemon.log" 2>/dev/null
    exit 1
    ;;
  drain)
    python3 - "$dir/source.fifo" <<'PY'
import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NONBLOCK)
try:
    while os.read(fd, 65536):
        pass
except BlockingIOError:
    pass
os.close(fd)
PY
    exit $?
    ;;
  stop)
    [ -f "$dir/daemon.pid" ] || exit 0
    pid=$(cat "$dir/daemon.pid")
    # PulseAudio is its own group's leader; PipeWire's three are in the group setsid made.
    kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 -- "-$pid" 2>/dev/null || kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
    kill -9 -- "-$pid" 2>/dev/null; kill -9 "$pid" 2>/dev/null
    exit 0
    ;;
esac
echo "usage: pulse_daemon.sh start|stop|drain DIR"
exit 2
