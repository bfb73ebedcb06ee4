#!/usr/bin/env bash
# Playback through a real sound server: with the private daemon of pulse_daemon.sh running in DIR,
# qelm --batch plays a segment and the whole recording, and the sink's output holds exactly those
# samples, one after the other. Without a server the line fails with its message; a server that
# goes away while playing ends playback without a hang.
#   listen_test.sh QELM SAMPLES DIR
set -u
qelm="$1"
samples="$2"
dir="$3"
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
checks=0 failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cleanup() {
  [ -n "${reader:-}" ] && kill "$reader" 2>/dev/null
  bash "$here/pulse_daemon.sh" stop "$work/lonely"
  rm -rf "$work"
}
trap cleanup EXIT

# The expected sounds, straight from the file: samples 7000..8023 (the segment at 7000) and all.
python3 - "$samples/speech.wav" "$work" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(b"data")
size = struct.unpack("<I", data[at + 4:at + 8])[0]
pcm = data[at + 8:at + 8 + min(size, 44100)]
open(sys.argv[2] + "/segment.raw", "wb").write(pcm[2 * 7000:2 * (7000 + 1024)])
open(sys.argv[2] + "/whole.raw", "wb").write(pcm)
PY

cat > "$work/script" <<SCRIPT
open $samples/speech.wav
drag 7000
release
play segment
play whole
SCRIPT
# One play of the script, its recording searched for both sounds (found in $work/found).
play_and_find() {
  cat "$dir/sink.fifo" > "$work/played.raw" &
  reader=$!
  PULSE_SERVER="unix:$dir/pulse.sock" timeout 60 "$qelm" --batch "$work/script" > "$work/out" 2> "$work/err"
  status=$?
  checks=$((checks + 1))
  [ "$status" -eq 0 ] || fail "play script: status $status, $(cat "$work/err")"
  # The sink writes on its clock: the reader may still be taking the end; it is given until both
  # sounds are there, looked for every 50 ms.
  local found=""
  for _ in $(seq 100); do
    python3 "$here/find_played.py" "$work/played.raw" "$work/segment.raw" "$work/whole.raw" > "$work/found" 2>&1 && { found=yes; break; }
    sleep 0.05
  done
  kill "$reader"; wait "$reader" 2>/dev/null; reader=""
  [ -n "$found" ]
}
# PipeWire's graph can fall a cycle behind on a loaded machine, or lose one while it settles at a
# stream's start; what the client gave it for that cycle is then lost inside the server (its log
# often says "client too slow"). On PipeWire a play that lost samples is played again, twice at
# most: a fault of the client's own fails all three, and PulseAudio, exact, is given no second play.
played=""
pipewire=""
[ -S "$dir/run/pipewire-0" ] && pipewire=yes
for attempt in 1 2 3; do
  logged=$(wc -l < "$dir/daemon.log" 2>/dev/null || echo 0)
  play_and_find && { played=yes; break; }
  [ -n "$pipewire" ] && [ "$attempt" -lt 3 ] || break
  behind=$(tail -n +"$((logged + 1))" "$dir/daemon.log" 2>/dev/null | grep -m1 -E 'client too slow|missed [0-9]+ wakeups')
  echo "played again on PipeWire: $(grep -m1 FAIL "$work/found")${behind:+; its log: ${behind##*] }}"
done
cat "$work/found"
checks=$((checks + 1))
[ -n "$played" ] || fail "the played samples"

# No server: the line cannot be carried out.
printf 'open %s/speech.wav\nplay whole\n' "$samples" > "$work/noserver"
PULSE_SERVER="unix:$work/no-such-socket" timeout 20 "$qelm" --batch "$work/noserver" > /dev/null 2> "$work/err"
status=$?
checks=$((checks + 1))
[ "$status" -eq 2 ] && [ "$(cat "$work/err")" = "qelm: $work/noserver:2: no audio output is available" ] ||
  fail "no server: status $status, $(cat "$work/err")"

# A server that goes away while playing: playback ends with a message, the script goes on, nothing
# hangs.
bash "$here/pulse_daemon.sh" start "$work/lonely" || fail "second daemon"
printf 'open %s/speech.wav\nplay whole\nplay whole\nplay whole\nforw\n' "$samples" > "$work/vanishing"
PULSE_SERVER="unix:$work/lonely/pulse.sock" timeout 30 "$qelm" --batch "$work/vanishing" > "$work/out" 2> "$work/err" &
player=$!
# Stop the server only once the sound is playing on it: a slow start must not meet no server at all.
for _ in $(seq 200); do
  [ -n "$(PULSE_SERVER="unix:$work/lonely/pulse.sock" pactl list short sink-inputs 2>/dev/null)" ] && break
  sleep 0.05
done
bash "$here/pulse_daemon.sh" stop "$work/lonely"
wait "$player"
status=$?
checks=$((checks + 1))
[ "$status" -eq 0 ] || [ "$status" -eq 2 ] || fail "server gone while playing: status $status, $(cat "$work/err")"
checks=$((checks + 1))
grep -qx 'message (120,120): The sound server went away; the sound stopped' "$work/out" ||
  fail "server gone while playing: no message; $(cat "$work/out") $(cat "$work/err")"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
