#!/usr/bin/env bash
# A private PulseAudio daemon for the sound tests, that can never touch a user's server: its own
# runtime and home folders, its own socket, no default script, no idle exit, no daemonizing. Its
# one sink, "qelm_sink", writes what it plays (s16le, 44100 Hz, mono) into the FIFO DIR/sink.fifo,
# paced by the system clock, so a test reads exactly the samples the server played.
#   pulse_daemon.sh start DIR    starts it (DIR/pulse.sock; the process id in DIR/daemon.pid)
#   pulse_daemon.sh stop DIR     stops it by its process id
set -u
action="$1"
dir="$(realpath -m "$2")"
case "$action" in
  start)
    rm -rf "$dir"
    mkdir -p "$dir/run" "$dir/home"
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
  stop)
    [ -f "$dir/daemon.pid" ] || exit 0
    pid=$(cat "$dir/daemon.pid")
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    exit 0
    ;;
esac
echo "usage: pulse_daemon.sh start|stop DIR"
exit 2
