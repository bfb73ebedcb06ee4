#!/usr/bin/env bash
# The qelm program as users run it from a shell: exit statuses, messages and snapshot files.
set -u
qelm="$1"
samples="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { # description, command status, expected status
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
"$qelm" --batch "$work/script" > "$work/stdout" 2> "$work/stderr"
check "batch script runs" $? 0
[ "$(cat "$work/stdout")" = "message (120,120): file not found" ] || { echo "FAIL: messages: $(cat "$work/stdout")"; failures=$((failures + 1)); }
for f in whole.png segment.png power.png phase.png window.png state.txt power.csv phase.csv; do
  [ -s "$work/out/$f" ] || { echo "FAIL: snapshot lacks $f"; failures=$((failures + 1)); }
done
grep -qx 'newvlab_013=101' "$work/out/state.txt" || { echo "FAIL: position in state.txt"; failures=$((failures + 1)); }
[ "$(wc -l < "$work/out/power.csv")" -eq 16 ] || { echo "FAIL: power.csv lines"; failures=$((failures + 1)); }

printf 'open %s/speech.wav\nfrobnicate\n' "$samples" | "$qelm" --batch - > /dev/null 2> "$work/stderr"
check "unknown action" $? 2
grep -qx "qelm: -:2: unknown action 'frobnicate'" "$work/stderr" || { echo "FAIL: error text: $(cat "$work/stderr")"; failures=$((failures + 1)); }

"$qelm" --batch "$work/none" > /dev/null 2>&1
check "missing script" $? 2
echo "snapshot /dev/null/x" | "$qelm" --batch - > /dev/null 2>&1
check "unwritable snapshot" $? 1
"$qelm" --frobnicate > /dev/null 2>&1
check "unknown option" $? 2
"$qelm" a.wav b.wav > /dev/null 2>&1
check "two files" $? 2
"$qelm" --help | grep -q 'Usage: qelm' ; check "help" $? 0
"$qelm" --version | grep -q '^qelm ' ; check "version" $? 0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$qelm" > /dev/null 2> "$work/stderr"
check "no display" $? 1
grep -q -- '--batch' "$work/stderr" || { echo "FAIL: no-display message"; failures=$((failures + 1)); }

echo "$((12 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
