#!/usr/bin/env bash
# Live mode through a real sound server: with the private daemon of pulse_daemon.sh running in
# DIR, a signal no stretch of which repeats is written into its source in real time while
# `qelm --batch` runs `live 2` and saves what froze. The saved samples are a stretch of the signal,
# every one equal, ending within 100 ms of the last sample written when the figures line came; a
# snapshot taken after the freeze shows the views and maps that opening the saved file gives, bit
# for bit. Without an input the line fails with its message.
#   live_test.sh QELM DIR
set -u
qelm="$1"
dir="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# What an earlier test left in the source's pipe is read away first.
bash "$(dirname "$0")/pulse_daemon.sh" drain "$dir"
python3 - "$qelm" "$dir" "$work" <<'PY' || failures=$((failures + 1))
import os, re, struct, subprocess, sys, threading, time
qelm, pulse, work = sys.argv[1:4]
state, values = 54321, []
for _ in range(12 * 44100):
    state = (state * 1103515245 + 12345) % 2**31
    values.append((state >> 8) % 60001 - 30000)
data = struct.pack("<%dh" % len(values), *values)
written = [0]  # samples written so far
done = threading.Event()

def write():
    with open(pulse + "/source.fifo", "wb", buffering=0) as fifo:
        start = time.monotonic()
        for at in range(0, len(data), 882):  # 10 ms at a time, on the clock
            if done.is_set():
                break
            fifo.write(data[at:at + 882])
            written[0] = (at + 882) // 2
            time.sleep(max(0.0, start + (at + 882) / 88200 - time.monotonic()))

writer = threading.Thread(target=write, daemon=True)
writer.start()
script = work + "/script"
open(script, "w").write("segment 2048\nframe 64\nlive 2\nsave %s/out.wav\nsnapshot %s/frozen\n" % (work, work))
# No temporary folder is needed: the frozen sound goes straight to the analysis.
env = dict(os.environ, PULSE_SERVER="unix:" + pulse + "/pulse.sock", TMPDIR="/proc")
run = subprocess.Popen([qelm, "--batch", script], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
line = run.stdout.readline()
fed_at_freeze = written[0]
out, err = run.communicate(timeout=30)
done.set()
assert run.returncode == 0, "status %d: %s" % (run.returncode, err)
assert err == "", "standard error: " + err
match = re.fullmatch(r"live: (\d+) renewals in (\d+\.\d\d) s, sound to maps at most (\d+) ms\n", line)
assert match, "the figures line: %r" % line
print("qelm said: " + line.strip())

wav = open(work + "/out.wav", "rb").read()
got = struct.unpack("<%dh" % ((len(wav) - 44) // 2), wav[44:])
assert len(got) == 22050, "%d samples" % len(got)
index = {tuple(values[i:i + 8]): i for i in range(len(values) - 8)}
end = index.get(tuple(got[-8:]))
assert end is not None, "the saved samples end in no stretch of the signal"
end += 8
first = end - len(got)
bad = [k for k in range(len(got)) if got[k] != values[first + k]]
assert not bad, "%d samples differ from the signal, first at %d" % (len(bad), bad[0])
behind = fed_at_freeze - end
print("saved samples %d..%d of the signal; %d samples (%.1f ms) behind the last one written" % (first, end - 1, behind, behind / 44.1))
assert 0 <= behind <= 4410, "the frozen half second ends %d samples before the last one written" % behind

# Opening the saved file gives the views and maps the frozen moment showed.
again = work + "/again"
open(again, "w").write("segment 2048\nframe 64\nopen %s/out.wav\nsnapshot %s/opened\n" % (work, work))
subprocess.run([qelm, "--batch", again], check=True, env=env)
for name in ["whole.png", "segment.png", "power.png", "phase.png", "power.csv", "phase.csv"]:
    a = open(work + "/frozen/" + name, "rb").read()
    b = open(work + "/opened/" + name, "rb").read()
    assert a == b, name + " differs from opening the saved file"
label = [l for l in open(work + "/frozen/state.txt") if l.startswith("newvlab_000=")][0].strip()
assert re.fullmatch(r"newvlab_000=live [0-2]\d:[0-5]\d:[0-5]\d", label), label
print("the frozen snapshot equals the saved file's, bit for bit")
PY

printf 'live 1\n' > "$work/noinput"
PULSE_SERVER="unix:$work/no-such-socket" timeout 20 "$qelm" --batch "$work/noinput" > /dev/null 2> "$work/err"
status=$?
if [ "$status" -ne 2 ] || [ "$(cat "$work/err")" != "qelm: $work/noinput:1: no audio input is available" ]; then
  echo "FAIL: live without an input: status $status, $(cat "$work/err")"
  failures=$((failures + 1))
fi
echo "live: $failures failed"
[ "$failures" -eq 0 ]
