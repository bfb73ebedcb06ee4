#!/usr/bin/env bash
# The display going away under the window: qelm ends with status 1 and says so in one line of its
# own, whether it was idle or showing a message. The test starts its own X server (Xvfb) and kills
# it by its process id.
#   e2e_display_lost_test.sh QELM SAMPLE
set -u
qelm="$1"
sample="$2"
work=$(mktemp -d)
trap 'kill ${pid:-} ${server:-} 2>/dev/null; rm -rf "$work"' EXIT
failures=0 checks=0

for state in idle message; do
  checks=$((checks + 1))
  mkfifo "$work/display.$state"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display.$state" 2> /dev/null &
  server=$!
  read -r number < "$work/display.$state"
  export DISPLAY=":$number"
  # No sound server: Space shows the message "No audio output is available".
  PULSE_SERVER=unix:/nonexistent QT_QPA_PLATFORM=xcb "$qelm" "$sample" > /dev/null 2> "$work/err" &
  pid=$!
  window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
  if [ "$state" = message ]; then
    xdotool windowfocus --sync "$window"
    xdotool key --window "$window" space
    for _ in $(seq 50); do
      [ "$(xdotool search --onlyvisible --pid "$pid" | wc -l)" -ge 2 ] && break
      sleep 0.1
    done
  fi
  kill "$server"
  wait "$server" 2> /dev/null
  server=""
  timeout 20 tail --pid="$pid" -f /dev/null || kill -9 "$pid"
  wait "$pid"
  status=$?
  pid=""
  if [ "$status" -ne 1 ] || ! grep -qx 'qelm: the connection to the display was lost' "$work/err" ||
    grep -qv '^qelm: ' "$work/err"; then
    echo "FAIL: display lost while $state: exit status $status, standard error:"
    cat "$work/err"
    failures=$((failures + 1))
  fi
done

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
