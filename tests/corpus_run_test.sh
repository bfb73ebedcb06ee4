#!/usr/bin/env bash
# qelm --overviews on a corpus made here: six formats, a cut file, a damaged one, a folder and a
# FIFO listed as files, a line twice. The index's lines and statuses, exit status 3, outputs equal
# to the batch verb's; three shards through GNU parallel merged equal to one run; a run killed with
# SIGKILL and run again; a run over a damaged index; an output folder that is read-only, and one
# that fills up.
#   corpus_run_test.sh QELM
set -u
qelm=$(realpath "$1")
py=/usr/bin/python3
work=$(mktemp -d)
mounts=()
trap 'for m in "${mounts[@]}"; do umount "$m"; done; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cd "$work" || exit 1

mkdir corpus
sox -n -r 44100 -c 1 -b 16 corpus/tone.wav synth 2 sine 440 vol 0.5
sox -n -r 48000 -c 2 -b 24 corpus/noise.flac synth 3 pinknoise vol 0.3
sox -n -r 22050 -c 1 corpus/sweep.aiff synth 2 sine 100-5000 vol 0.8
sox -n -r 44100 -c 2 corpus/chirp.ogg synth 2 sine 300:3000 vol 0.4
ffmpeg -loglevel error -f lavfi -i "sine=f=1000:d=2:r=44100" -b:a 96k corpus/beep.mp3
ffmpeg -loglevel error -f lavfi -i "anoisesrc=d=2:c=white:r=48000:a=0.1" -c:a aac corpus/hiss.m4a
sox -n -r 48000 -c 2 corpus/long.flac synth 8 sine 220 vol 0.5
head -c $(( $(stat -c %s corpus/long.flac) / 2 )) corpus/long.flac > corpus/cut.flac
head -c 3000 /dev/urandom > corpus/damaged.wav
mkdir corpus/folder.wav
mkfifo corpus/fifo.wav
good=(tone.wav noise.flac sweep.aiff chirp.ogg beep.mp3 hiss.m4a)
for f in "${good[@]}" cut.flac damaged.wav folder.wav fifo.wav tone.wav; do echo "$work/corpus/$f"; done > list

index_check() { # OUTDIR: the statuses in the list's order, and each done file's figures
  "$py" - "$1" <<'PY'
import csv, json, sys
out = sys.argv[1]
lines = [json.loads(l) for l in open(out + '/index.jsonl')]
want = ['done'] * 7 + ['failed'] * 3 + ['done']
bad = []
if [l['status'] for l in lines] != want: bad.append(f"statuses {[l['status'] for l in lines]}")
if [l['line'] for l in lines] != list(range(11)): bad.append('lines out of order')
reasons = [l['reason'] for l in lines[7:10]]
if reasons != ['it is in no format that can be imported', 'it is a folder', 'it is not a regular file']: bad.append(f'reasons {reasons}')
tone, cut = lines[0], lines[6]
if (tone['sample_rate'], tone['channels'], tone['duration_s'], tone['clipped']) != (44100, 1, 2, 0): bad.append(f'tone {tone}')
if abs(tone['peak'] - 0.5) > 1e-4 or tone['quiet_share'] != 0: bad.append(f"tone's peak {tone['peak']}")
if not (0.3 * 8 < cut['readable_s'] < 0.7 * 8) or cut['duration_s'] != 8: bad.append(f'the cut file {cut}')
rows = list(csv.DictReader(open(out + '/index.csv', newline='')))
if [r['status'] for r in rows] != want or rows[8]['reason'] != 'it is a folder': bad.append('index.csv differs')
for b in bad: print('FAIL:', b)
sys.exit(1 if bad else 0)
PY
}

# One run: exit 3, the last line counts the failures, and the FIFO did not make it wait.
timeout 120 "$qelm" --overviews list one > one.out 2> one.err
status=$?
[ $status -eq 3 ] || fail "the run exits $status: $(cat one.err)"
[ "$(tail -1 one.out)" = "11 files: 8 done, 0 skipped, 3 failed" ] || fail "last line: $(tail -1 one.out)"
index_check one || failures=$((failures + 1))

# Each file's outputs are the batch verb's, byte for byte.
for f in "${good[@]}" cut.flac; do
  printf 'import %s\noverview %s\noverview %s\n' "$work/corpus/$f" "$work/batch-$f.png" "$work/batch-$f.json" | "$qelm" --batch - ||
    fail "the batch verb on $f"
  cmp -s "batch-$f.png" "one$work/corpus/$f.png" || fail "$f: the PNG differs from the batch verb's"
  cmp -s "batch-$f.json" "one$work/corpus/$f.json" || fail "$f: the JSON differs from the batch verb's"
done

# Three shards through GNU parallel, then the merge: the same index as one run.
parallel --will-cite "$qelm" --overviews list shards --shard {}/3 ::: 0 1 2 > /dev/null
"$qelm" --overviews list shards --merge > merge.out
[ $? -eq 3 ] || fail "the merge does not exit 3"
cmp -s one/index.jsonl shards/index.jsonl || fail "the merged index.jsonl differs: $(diff one/index.jsonl shards/index.jsonl | head -3)"
cmp -s one/index.csv shards/index.csv || fail "the merged index.csv differs"

# Run again over an index someone damaged: its good lines still count, the rest are passed over.
printf '%s\n' '{"line":0,"path":"\uZZZZ","status":"done"}' '{"line":1,"path":"/torn' '\xff\xfe' >> one/index.jsonl
timeout 120 "$qelm" --overviews list one > again.out 2> again.err
status=$?
[ $status -eq 3 ] || fail "the run over a damaged index exits $status: $(cat again.err)"
[ "$(tail -1 again.out)" = "11 files: 0 done, 8 skipped, 3 failed" ] || fail "over a damaged index: $(tail -1 again.out)"

# Killed in the middle, then run again: nothing half written, and what was done is skipped.
for i in $(seq 24); do echo "$work/corpus/copy$i.flac"; cp corpus/long.flac "corpus/copy$i.flac"; done > many
"$qelm" --overviews many killed > /dev/null 2>&1 &
runner=$!
deadline=$((SECONDS + 60))
until [ "$(ls killed/.index.journal 2>/dev/null && wc -l < killed/.index.journal)" ] && [ "$(wc -l < killed/.index.journal)" -ge 3 ]; do
  [ $SECONDS -lt $deadline ] || break
  sleep 0.02
done
kill -KILL $runner
wait $runner 2>/dev/null
# A file counts as finished once the run has noted it (its outputs may be there a moment before).
finished=$(wc -l < killed/.index.journal)
[ "$finished" -lt 24 ] || fail "the run was over before it was killed"
"$qelm" --overviews many killed > again.out 2>&1 || fail "the second run: $(cat again.out)"
skipped=$(grep -o '[0-9]* skipped' again.out | cut -d' ' -f1)
[ "${skipped:-0}" -ge "$finished" ] || fail "the second run skipped $skipped, the first finished $finished"
[ -z "$(find killed -name '*.tmp')" ] || fail "temporaries are left: $(find killed -name '*.tmp' | head -3)"
"$py" - killed <<'PY' || failures=$((failures + 1))
import json, pathlib, sys, zlib
bad = 0
for f in pathlib.Path(sys.argv[1]).rglob('*.json'):
    json.load(open(f))
for f in pathlib.Path(sys.argv[1]).rglob('*.png'):
    b = f.read_bytes()
    if b[:8] != b'\x89PNG\r\n\x1a\n' or not b.endswith(b'IEND\xaeB`\x82'): print('FAIL: half a PNG:', f); bad = 1
sys.exit(bad)
PY

# An output folder that cannot be written, and one that fills up: a message, exit 1, and what was
# written is whole. Mounting needs root.
if [ "$(id -u)" -eq 0 ]; then
  mkdir readonly full
  mount -t tmpfs -o ro,size=1m tmpfs readonly && mounts+=("$work/readonly")
  "$qelm" --overviews list readonly/out > /dev/null 2> ro.err
  status=$?
  [ $status -eq 1 ] || fail "a read-only folder: exit $status"
  grep -q "Read-only file system" ro.err || fail "a read-only folder says: $(cat ro.err)"
  mount -t tmpfs -o size=64k tmpfs full && mounts+=("$work/full")
  "$qelm" --overviews many full/out > /dev/null 2> full.err
  status=$?
  [ $status -eq 1 ] || fail "a full disk: exit $status"
  grep -q "No space left on device" full.err || fail "a full disk says: $(cat full.err)"
  [ -z "$(find full -name '*.tmp')" ] || fail "temporaries are left on the full disk"
  for f in $(find full -name '*.json'); do "$py" -c "import json,sys; json.load(open(sys.argv[1]))" "$f" || fail "half a file: $f"; done
else
  echo "skipped: the read-only and full folders need root to mount"
fi

[ $failures -eq 0 ] && echo "corpus run: all checks passed"
exit $((failures > 0))
