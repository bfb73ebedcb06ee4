#!/usr/bin/env bash
# The qelm program as users run it from a shell: exit statuses, messages and snapshot files.
set -u
qelm="$1"
samples="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0
check() { # description, command status, expected status
  checks=$((checks + 1))
  if [ "$2" -ne "$3" ]; then
    echo "FAIL: $1 (status $2, expected $3)"
    failures=$((failures + 1))
  fi
}

cat > "$work/script" <<SCRIPT
# a comment
open $samples/speech.wav
segment 2048
frame 32
drag 100
release
forw
open $samples/no such file.wav
snapshot $work/out
SCRIPT
env -u XDG_RUNTIME_DIR "$qelm" --batch "$work/script" > "$work/stdout" 2> "$work/stderr"
check "batch script runs" $? 0
[ ! -s "$work/stderr" ] || { echo "FAIL: stderr of a good script: $(cat "$work/stderr")"; failures=$((failures + 1)); }
[ "$(cat "$work/stdout")" = "message (120,120): file not found" ] || { echo "FAIL: messages: $(cat "$work/stdout")"; failures=$((failures + 1)); }
for f in whole.png segment.png power.png phase.png window.png state.txt power.csv phase.csv; do
  [ -s "$work/out/$f" ] || { echo "FAIL: snapshot lacks $f"; failures=$((failures + 1)); }
done
grep -qx 'newvlab_013=101' "$work/out/state.txt" || { echo "FAIL: position in state.txt"; failures=$((failures + 1)); }
[ "$(wc -l < "$work/out/power.csv")" -eq 16 ] || { echo "FAIL: power.csv lines"; failures=$((failures + 1)); }

printf 'open %s/speech.wav\nfrobnicate\n' "$samples" | "$qelm" --batch - > /dev/null 2> "$work/stderr"
check "unknown action" $? 2
grep -qx "qelm: -:2: unknown action 'frobnicate'" "$work/stderr" || { echo "FAIL: error text: $(cat "$work/stderr")"; failures=$((failures + 1)); }

echo "snapshot /dev/null/x" | "$qelm" --batch - > /dev/null 2>&1
check "unwritable snapshot" $? 1
# Scripts that cannot be read are errors with the reason, never a silent success.
expect_error() { # description, script path, expected stderr
  "$qelm" --batch "$2" > /dev/null 2> "$work/stderr"
  check "$1" $? 2
  [ "$(cat "$work/stderr")" = "$3" ] || { echo "FAIL: $1: $(cat "$work/stderr")"; failures=$((failures + 1)); }
}
expect_error "script is a folder" "$work" "qelm: $work:1: cannot read the script: Is a directory"
expect_error "unreadable script" /proc/self/mem "qelm: /proc/self/mem:1: cannot read the script: Input/output error"
expect_error "endless script" /dev/zero "qelm: /dev/zero:1: the line is longer than 65536 bytes"
expect_error "missing script" "$work/none" "qelm: $work/none: cannot open the script: No such file or directory"

# A snapshot cut by a file-size limit is a failure, and leaves nothing behind.
python3 - "$work/n1000.wav" <<'PY'
import struct, sys
data = b"".join(struct.pack("<h", (i * 37) % 2000 - 1000) for i in range(1000))
fmt = struct.pack("<HHIIHH", 1, 1, 44100, 88200, 2, 16)
body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY
printf 'open %s
snapshot %s
' "$work/n1000.wav" "$work/fz" > "$work/cr-script"
( trap '' XFSZ; ulimit -f 16; exec "$qelm" --batch "$work/cr-script" ) > /dev/null 2> "$work/stderr"
check "snapshot over the file-size limit" $? 1
grep -q "^qelm: $work/cr-script:2: cannot write $work/fz/[a-z]*\.png: File too large\$" "$work/stderr" ||
  { echo "FAIL: cut snapshot message: $(cat "$work/stderr")"; failures=$((failures + 1)); }
[ ! -e "$work/fz" ] || { echo "FAIL: cut snapshot left $work/fz: $(ls -A "$work/fz")"; failures=$((failures + 1)); }
printf 'save /dev/full\n' | "$qelm" --batch - > /dev/null 2> "$work/stderr"
check "save with no recording" $? 2
[ "$(cat "$work/stderr")" = "qelm: -:1: no recording is held" ] || { echo "FAIL: save before a recording: $(cat "$work/stderr")"; failures=$((failures + 1)); }
printf 'open %s\nsave /dev/full\n' "$work/n1000.wav" | "$qelm" --batch - > /dev/null 2> "$work/stderr"
check "save over a device" $? 1
[ "$(cat "$work/stderr")" = "qelm: -:2: cannot write /dev/full: Not a regular file" ] && [ -c /dev/full ] ||
  { echo "FAIL: save over /dev/full: $(cat "$work/stderr")"; failures=$((failures + 1)); }
"$qelm" --batch "$work/cr-script" > /dev/null 2>&1
check "the same script without the limit" $? 0
[ -s "$work/fz/window.png" ] || { echo "FAIL: snapshot after a CR-ended line"; failures=$((failures + 1)); }

"$qelm" --frobnicate > /dev/null 2>&1
check "unknown option" $? 2
"$qelm" a.wav b.wav > /dev/null 2>&1
check "two files" $? 2
"$qelm" --help | grep -q 'Usage: qelm' ; check "help" $? 0
"$qelm" --version | grep -q '^qelm ' ; check "version" $? 0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$qelm" > /dev/null 2> "$work/stderr"
check "no display" $? 1
grep -q -- '--batch' "$work/stderr" || { echo "FAIL: no-display message"; failures=$((failures + 1)); }
# A display that cannot be reached: the same kind of line, no abort.
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4242 "$qelm" "$samples/speech.wav" > /dev/null 2> "$work/stderr"
check "unreachable display" $? 1
[ "$(cat "$work/stderr")" = "qelm: cannot open the window on display :4242; use --batch SCRIPT to work without one" ] ||
  { echo "FAIL: unreachable-display message: $(cat "$work/stderr")"; failures=$((failures + 1)); }

# Importing from a script: the label names the file and the excerpt's start; a file cut short gives
# what can be read; one of which nothing can be read is refused with one "qelm:" line.
sox -R -n -r 48000 -c 2 -b 24 "$work/two tones.flac" synth 2 sine 440 sine 1000 gain -3
printf 'import %s\nseek 0.25\npage next\nsnapshot %s\n' "$work/two tones.flac" "$work/imported" | "$qelm" --batch - > "$work/stdout" 2> "$work/stderr"
check "import script" $? 0
[ ! -s "$work/stderr" ] || { echo "FAIL: stderr of an import: $(cat "$work/stderr")"; failures=$((failures + 1)); }
grep -qx 'newvlab_000=two tones.flac 0:00.750' "$work/imported/state.txt" || { echo "FAIL: imported label: $(grep newvlab_000 "$work/imported/state.txt")"; failures=$((failures + 1)); }
ffmpeg -nostdin -loglevel error -y -i "$work/two tones.flac" -c:a libmp3lame -b:a 128k "$work/whole.mp3"
head -c $(( $(stat -c %s "$work/whole.mp3") / 2 )) "$work/whole.mp3" > "$work/cut.mp3"
printf 'import %s\npage last\nsnapshot %s\n' "$work/cut.mp3" "$work/cut" | "$qelm" --batch - > /dev/null 2> "$work/stderr"
check "import of a cut file" $? 0
[ ! -s "$work/stderr" ] || { echo "FAIL: cut file: $(cat "$work/stderr")"; failures=$((failures + 1)); }
# Half of two seconds: its last half second starts near 0.5 s, not at 1.5 s.
grep -qE '^newvlab_000=cut.mp3 0:00\.[3-6]' "$work/cut/state.txt" || { echo "FAIL: cut file's end: $(grep newvlab_000 "$work/cut/state.txt")"; failures=$((failures + 1)); }
head -c 300 "$work/whole.mp3" > "$work/stub.mp3"
printf 'import %s\n' "$work/stub.mp3" | "$qelm" --batch - > /dev/null 2> "$work/stderr"
check "import of a file with nothing to read" $? 2
grep -q '^qelm: -:1: cannot import stub.mp3: ' "$work/stderr" || { echo "FAIL: stub file: $(cat "$work/stderr")"; failures=$((failures + 1)); }
"$qelm" --start x "$work/cut.mp3" > /dev/null 2> "$work/stderr"
check "--start with no time" $? 2

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
