#!/usr/bin/env bash
# The batch verb `overview`: its JSON against numpy's own reading of the same samples (the mean of
# the channels; windows of 256 frames centred every 128 frames, Hann, a band the higher of two
# bins, each column the highest of its windows), its PNG's size and envelope, a cut file, and the
# lines that cannot be carried out.
set -u
qelm="$1"
py=/usr/bin/python3 # Debian's, with numpy
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Ten seconds of stereo at 48 kHz: a 3 kHz tone left, quiet noise right, loud for the middle second.
"$py" - "$work/two.wav" "$work/cut.wav" <<'PY'
import sys, wave, numpy as np
rate, n = 48000, 480000
t = np.arange(n)
rng = np.random.default_rng(40)
left = 0.4 * np.sin(2 * np.pi * 3000 * t / rate)
right = rng.normal(0, 0.01, n)
right[rate * 5:rate * 6] *= 40
frames = np.clip(np.round(np.stack([left, right], 1) * 32768), -32768, 32767).astype('<i2')
with wave.open(sys.argv[1], 'wb') as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate); w.writeframes(frames.tobytes())
data = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(data[:44 + 4 * 336000]) # cut at 7 s, the header still saying 10
PY

printf 'import %s\noverview %s\noverview %s\npage prev\nimport %s\noverview %s\n' "$work/two.wav" "$work/two.json" \
  "$work/two.png" "$work/cut.wav" "$work/cut.json" | "$qelm" --batch - > "$work/stdout" 2> "$work/stderr"
status=$?
[ $status -eq 0 ] || fail "the script exits $status: $(cat "$work/stderr")"
[ "$(cat "$work/stdout")" = "note: already at the start of two.wav" ] || fail "stdout: $(cat "$work/stdout")"

"$py" - "$work" <<'PY' || failures=$((failures + 1))
import json, struct, sys, wave, zlib, numpy as np
work = sys.argv[1]
bad = []
def reference(path, columns=420, bands=64):
    with wave.open(path, 'rb') as w:
        raw = np.frombuffer(w.readframes(w.getnframes()), '<i2').reshape(-1, w.getnchannels())
    mono = raw.astype(np.float64).mean(1) / 32768
    n = len(mono)
    hann = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(256) / 256)
    full = hann.sum() ** 2 / 4
    padded = np.concatenate([np.zeros(128), mono, np.zeros(256)])
    low, high, db = [], [], []
    for c in range(columns):
        a, b = c * n // columns, (c + 1) * n // columns
        low.append(np.float32(mono[a:b].min())); high.append(np.float32(mono[a:b].max()))
        centres = list(range(-(-a // 128) * 128, b, 128)) or [(a + b) // 2]
        power = np.zeros(128)
        for centre in centres:
            x = padded[centre:centre + 256] * hann  # frames centre-128 .. centre+127
            power = np.maximum(power, np.abs(np.fft.rfft(x)[:128]) ** 2 / full)
        band = power.reshape(bands, 2).max(1)
        db.append(np.where(band > 0, 10 * np.log10(np.maximum(band, 1e-300)), -200))
    return n, low, high, db

j = json.load(open(work + '/two.json'))
n, low, high, db = reference(work + '/two.wav')
expect = {'sample_rate': 48000, 'channels': 2, 'frames': n, 'readable_frames': n, 'columns': 420, 'bands': 64, 'band_hz': 375}
for key, value in expect.items():
    if j[key] != value: bad.append(f'{key} is {j[key]}, not {value}')
if [np.float32(v) for v in j['low']] != low or [np.float32(v) for v in j['high']] != high:
    bad.append('the extremes differ from numpy\'s')
worst = max(abs(a - b) for c in range(420) for a, b in zip(j['db'][c], db[c]) if b > -150)
if worst > 1e-3: bad.append(f'the band powers differ from numpy\'s by up to {worst} dB')

# The PNG: 420 x 64, and each column's envelope (the top 25 rows) spans the rows of its extremes.
png = open(work + '/two.png', 'rb').read()
width, height = struct.unpack('>II', png[16:24])
if (width, height) != (420, 64): bad.append(f'the picture is {width} x {height}')
at, idat = 8, b''
while at < len(png):
    length, kind = struct.unpack('>I4s', png[at:at + 8])
    if kind == b'IDAT': idat += png[at + 8:at + 8 + length]
    at += 12 + length
raw, rows, previous = zlib.decompress(idat), [], bytearray(width * 3)
for y in range(height):
    line = raw[y * (width * 3 + 1):(y + 1) * (width * 3 + 1)]
    kind, row = line[0], bytearray(line[1:])
    if kind == 2: row = bytearray((a + b) & 255 for a, b in zip(row, previous))
    elif kind != 0: bad.append(f'row {y} has filter {kind}')
    rows.append(row); previous = row
for x in range(420):
    top, bottom = (round((1 - v) * 0.5 * 24) for v in (high[x], low[x]))
    inked = [y for y in range(25) if tuple(rows[y][3 * x:3 * x + 3]) == (40, 70, 140)]
    if inked != list(range(top, bottom + 1)):
        bad.append(f'column {x}: envelope rows {inked[:1]}..{inked[-1:]}, not {top}..{bottom}'); break

cut = json.load(open(work + '/cut.json'))
if (cut['frames'], cut['readable_frames']) != (480000, 336000):
    bad.append(f"the cut file: frames {cut['frames']}, readable {cut['readable_frames']}")
made = [v is not None for v in cut['high']]
if made != [c < 294 for c in range(420)]:
    bad.append(f'the cut file\'s columns made: {sum(made)} (the first {made.index(False)})')
for line in bad: print('FAIL:', line)
sys.exit(1 if bad else 0)
PY

# Lines that cannot be carried out end the script with status 2 and say why.
expect_refusal() { # script, expected stderr
  printf "$1" | "$qelm" --batch - > /dev/null 2> "$work/stderr"
  local status=$?
  [ $status -eq 2 ] || fail "'$1' exits $status"
  [ "$(cat "$work/stderr")" = "$2" ] || fail "'$1' says: $(cat "$work/stderr")"
}
expect_refusal "overview $work/x.png\n" \
  "qelm: -:1: no file is held: its overview is of a file opened or imported, or of frozen live sound"
expect_refusal "import $work/two.wav\noverview $work/x.txt\n" "qelm: -:2: '$work/x.txt' does not end in .png or .json"

[ $failures -eq 0 ] && echo "batch overview: all checks passed"
exit $((failures > 0))
