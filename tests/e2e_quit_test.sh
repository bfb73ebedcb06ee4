#!/usr/bin/env bash
# Quitting while sound is active, on a real X server (Xvfb) with the private sound server of
# sound/pulse_daemon.sh: Shift+Space, Space or Ctrl+R, then Ctrl+Q at once, five times each; qelm
# must end with status 0 every time. Then, without a server, standard error holds qelm's own lines
# only. Run under xvfb-run.
#   e2e_quit_test.sh QELM SAMPLE PULSE_DIR
set -u
qelm="$1"
sample="$2"
pulse="$3"
export PULSE_SERVER="unix:$pulse/pulse.sock"
work=$(mktemp -d)
trap 'kill ${pid:-} ${reader:-} 2>/dev/null; rm -rf "$work"' EXIT
# Whatever the server plays is read away, so that playback runs at its pace.
cat "$pulse/sink.fifo" > /dev/null &
reader=$!
failures=0 checks=0
# Runs a check until it holds, for at most 5 s; the pauses only pace the polling.
await() { for _ in $(seq 100); do "$@" && return 0; sleep 0.05; done; return 1; }
streams() { pactl list short "$1" 2> /dev/null | grep -q .; }
boxes() { [ "$(xdotool search --onlyvisible --pid "$1" 2> /dev/null | wc -l)" -eq "$2" ]; }
for key in shift+space space ctrl+r; do
  for try in 1 2 3 4 5; do
    checks=$((checks + 1))
    # What an earlier test wrote into the source's pipe would complete a take at once, and Ctrl+Q
    # would then rightly ask before dropping it.
    bash "$(dirname "$0")/sound/pulse_daemon.sh" drain "$pulse"
    QT_QPA_PLATFORM=xcb "$qelm" "$sample" > "$work/out" 2>&1 &
    pid=$!
    window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
    xdotool windowfocus --sync "$window"
    xdotool key --window "$window" "$key"
    # The sound under way: the whole recording plays for half a second and a take goes on; the
    # segment's 23 ms may be over before it could be seen, so Ctrl+Q follows Space at once.
    case "$key" in
      shift+space) await streams sink-inputs || { echo "FAIL: try $try: Shift+Space played nothing"; failures=$((failures + 1)); } ;;
      ctrl+r) await streams source-outputs || { echo "FAIL: try $try: Ctrl+R took nothing"; failures=$((failures + 1)); } ;;
    esac
    # The window is gone before the key is let go, which xdotool reports: not ours to show.
    xdotool key --window "$window" ctrl+q 2> /dev/null
    if ! timeout 20 tail --pid="$pid" -f /dev/null; then
      # Where it stands, for whoever reads the failure.
      gdb -p "$pid" -batch -ex "thread apply all bt 30" > "$work/stacks" 2>&1
      kill -9 "$pid"
      echo "qelm did not end; its threads:"; grep -E '^Thread|^#' "$work/stacks" | head -120
    fi
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || { echo "FAIL: $key then Ctrl+Q, try $try: exit status $status; its output:"; cat "$work/out"; failures=$((failures + 1)); }
  done
done
# Without a sound server: Qt's own lines stay off the terminal; what matters is said once, as qelm's.
checks=$((checks + 1))
PULSE_SERVER=unix:/nonexistent QT_QPA_PLATFORM=xcb "$qelm" "$sample" > "$work/out" 2> "$work/err" &
pid=$!
window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
for _ in 1 2; do
  xdotool windowfocus --sync "$window"
  xdotool key --window "$window" space
  # The message "No audio output is available", answered.
  await boxes "$pid" 2 || { echo "FAIL: Space without a server showed no message"; failures=$((failures + 1)); }
  box=$(xdotool search --onlyvisible --pid "$pid" | grep -v "^$window\$" | head -1)
  [ -n "$box" ] && xdotool windowfocus --sync "$box" key Return
  await boxes "$pid" 1
done
xdotool windowfocus --sync "$window"
xdotool key --window "$window" ctrl+q 2> /dev/null
timeout 20 tail --pid="$pid" -f /dev/null || kill -9 "$pid"
wait "$pid"
if grep -qv '^qelm: ' "$work/err" || [ "$(grep -c 'no sound server could be reached' "$work/err")" -ne 1 ]; then
  echo "FAIL: standard error without a sound server:"; cat "$work/err"; failures=$((failures + 1))
fi

# A file that cannot be opened, given on the command line: its message box up, one SIGTERM ends
# qelm, with status 0.
checks=$((checks + 1))
echo "not a sound file" > "$work/bad.mp3"
QT_QPA_PLATFORM=xcb "$qelm" "$work/bad.mp3" > "$work/out" 2>&1 &
pid=$!
await boxes "$pid" 2 || { echo "FAIL: no message box for a file that cannot be opened"; failures=$((failures + 1)); }
kill -TERM "$pid"
if ! timeout 20 tail --pid="$pid" -f /dev/null; then
  echo "FAIL: one SIGTERM with the message box up did not end qelm"; failures=$((failures + 1))
  kill -9 "$pid"
fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: SIGTERM with the message box up: exit status $status"; failures=$((failures + 1)); }

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
