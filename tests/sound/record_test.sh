#!/usr/bin/env bash
# Recording through a real sound server: with the private daemon of pulse_daemon.sh running in
# DIR, a known signal is written into its source in real time while qelm --batch records half a
# second and saves it; the saved file holds a stretch of that signal, every sample equal, and the
# reader accepts it. Without an input the line fails with its message; an input that gives nothing,
# or goes away while recording, gives no recording and says why.
#   record_test.sh QELM DIR
set -u
qelm="$1"
dir="$2"
work=$(mktemp -d)
checks=0 failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
trap '[ -n "${writer:-}" ] && kill "$writer" 2>/dev/null; rm -rf "$work"' EXIT

# What an earlier test or case wrote may still wait in the source's pipe: it is read away first.
drain_source() { bash "$(dirname "$0")/pulse_daemon.sh" drain "$dir"; }
drain_source

# Six seconds of a signal no stretch of which repeats, written as the server takes it.
python3 - "$dir/source.fifo" "$work/signal.raw" <<'PY' &
import struct, sys, time
state, values = 12345, []
for _ in range(6 * 44100):
    state = (state * 1103515245 + 12345) % 2**31
    values.append((state >> 8) % 60001 - 30000)
data = struct.pack("<%dh" % len(values), *values)
open(sys.argv[2], "wb").write(data)
with open(sys.argv[1], "wb", buffering=0) as fifo:
    start = time.monotonic()
    for at in range(0, len(data), 882):  # 10 ms at a time, on the clock
        fifo.write(data[at:at + 882])
        time.sleep(max(0.0, start + (at + 882) / 88200 - time.monotonic()))
PY
writer=$!
printf 'record\nsave %s/out.wav\nsnapshot %s/snap\n' "$work" "$work" > "$work/script"
# No temporary folder is needed: the take goes straight to the analysis.
TMPDIR=/proc PULSE_SERVER="unix:$dir/pulse.sock" timeout 30 "$qelm" --batch "$work/script" > "$work/out" 2> "$work/err"
status=$?
checks=$((checks + 1))
[ "$status" -eq 0 ] || fail "record script: status $status, $(cat "$work/err")"
checks=$((checks + 1))
python3 - "$work/signal.raw" "$work/out.wav" <<'PY' || fail "the recorded samples"
import struct, sys
signal = open(sys.argv[1], "rb").read()
signal = struct.unpack("<%dh" % (len(signal) // 2), signal)
wav = open(sys.argv[2], "rb").read()
assert wav[:4] == b"RIFF" and wav[8:16] == b"WAVEfmt " and wav[36:40] == b"data", "not the expected WAV layout"
assert struct.unpack("<HHIIHH", wav[20:36]) == (1, 1, 44100, 88200, 2, 16), "format chunk"
got = struct.unpack("<%dh" % ((len(wav) - 44) // 2), wav[44:])
assert len(got) == 22050, "%d samples" % len(got)
skip = 441  # a stream's first 10 ms may not be passed on whole
index = {tuple(signal[i:i + 8]): i for i in range(len(signal) - 8)}
at = index.get(tuple(got[skip:skip + 8]))
assert at is not None, "no stretch of the signal found"
at -= skip
bad = [k for k in range(skip, len(got)) if abs(got[k] - signal[at + k]) > 1]
assert not bad, "%d samples differ, first at %d" % (len(bad), bad[0])
print("recorded samples %d..%d of the signal, every one equal or within 1" % (at + skip, at + len(got) - 1))
PY
checks=$((checks + 1))
grep -qx 'newvlab_012=22050' "$work/snap/state.txt" && grep -q '^newvlab_000=recording [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$' "$work/snap/state.txt" ||
  fail "the recording was not loaded: $(head -2 "$work/snap/state.txt" 2>/dev/null)"
checks=$((checks + 1))
printf 'open %s/out.wav\n' "$work" > "$work/reopen"
[ -z "$(timeout 20 "$qelm" --batch "$work/reopen" 2>&1)" ] || fail "the saved file is not accepted"

# No input: the line cannot be carried out, and save without a recording neither.
printf 'record\n' > "$work/noinput"
PULSE_SERVER="unix:$work/no-such-socket" timeout 20 "$qelm" --batch "$work/noinput" > /dev/null 2> "$work/err"
status=$?
checks=$((checks + 1))
[ "$status" -eq 2 ] && [ "$(cat "$work/err")" = "qelm: $work/noinput:1: no audio input is available" ] ||
  fail "no input: status $status, $(cat "$work/err")"
printf 'save %s/x.wav\n' "$work" > "$work/nothing"
timeout 20 "$qelm" --batch "$work/nothing" > /dev/null 2> "$work/err"
status=$?
checks=$((checks + 1))
[ "$status" -eq 2 ] && [ "$(cat "$work/err")" = "qelm: $work/nothing:1: no recording is held" ] || fail "save without a recording: $(cat "$work/err")"

kill "$writer" 2>/dev/null; wait "$writer" 2>/dev/null; writer=""

# An input that gives nothing: the recording ends after two seconds, nothing is taken. What the
# writer above left in the source's pipe is read away first.
drain_source
printf 'record\n' > "$work/silent"
PULSE_SERVER="unix:$dir/pulse.sock" timeout 20 "$qelm" --batch "$work/silent" > "$work/out" 2> "$work/err"
status=$?
checks=$((checks + 1))
[ "$status" -eq 2 ] && [ "$(cat "$work/out")" = "message (120,120): The audio input gave no sound for two seconds; nothing was recorded" ] ||
  fail "silent input: status $status, $(cat "$work/out" "$work/err")"

# An input that goes away while recording: nothing is taken (the server would go on with another
# input, padding the take), and the message says so. The source is put back afterwards.
python3 - "$dir/source.fifo" <<'PY' &
import struct, sys, time
chunk = struct.pack("<441h", *([1000] * 441))
with open(sys.argv[1], "wb", buffering=0) as fifo:
    start = time.monotonic()
    for i in range(300):
        try:
            fifo.write(chunk)
        except BrokenPipeError:
            break
        time.sleep(max(0.0, start + (i + 1) * 0.01 - time.monotonic()))
PY
writer=$!
printf 'record\nsave %s/padded.wav\n' "$work" > "$work/vanishing"
PULSE_SERVER="unix:$dir/pulse.sock" timeout 20 "$qelm" --batch "$work/vanishing" > "$work/out" 2> "$work/err" &
recorder=$!
# The source goes away once the take is under way: as soon as qelm's stream reads from it, polled
# every 20 ms, well within the half second the take needs (the writer is paced by the clock, so
# nothing waits in the pipe ahead of the stream).
for _ in $(seq 1000); do
  PULSE_SERVER="unix:$dir/pulse.sock" pactl list short source-outputs 2>/dev/null | grep -q . && break
  kill -0 "$recorder" 2>/dev/null || break
  sleep 0.02
done
source_module=$(PULSE_SERVER="unix:$dir/pulse.sock" pactl list short modules | awk '$2 == "module-pipe-source" { print $1 }')
PULSE_SERVER="unix:$dir/pulse.sock" pactl unload-module "$source_module"
wait "$recorder"
status=$?
checks=$((checks + 1))
[ "$status" -eq 2 ] && [ "$(cat "$work/out")" = "message (120,120): The audio input stopped; nothing was recorded" ] &&
  [ ! -e "$work/padded.wav" ] || fail "vanishing input: status $status, $(cat "$work/out" "$work/err")"
kill "$writer" 2>/dev/null; wait "$writer" 2>/dev/null; writer=""
PULSE_SERVER="unix:$dir/pulse.sock" pactl load-module module-pipe-source source_name=qelm_source file="$dir/source.fifo" \
  format=s16le rate=44100 channels=1 > /dev/null
PULSE_SERVER="unix:$dir/pulse.sock" pactl set-default-source qelm_source

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
