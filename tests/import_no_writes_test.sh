#!/usr/bin/env bash
# Importing writes nothing: with TMPDIR on a folder nothing can be made in, an import and page
# moves work; under strace, 20 page moves open no file for writing and flush none to the disk (a
# run with the import alone is the baseline for what the start of the program does).
#   import_no_writes_test.sh QELM IMPORT_FILES
set -u
qelm="$1"
files="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checks=0 failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
flac="$files/long_48000_stereo.flac"

printf 'import %s\npage next\npage next\npage prev\nsnapshot %s/snap\n' "$flac" "$work" > "$work/pages"
TMPDIR=/proc timeout 60 "$qelm" --batch "$work/pages" > "$work/out" 2> "$work/err"
status=$?
checks=$((checks + 1))
[ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "with TMPDIR=/proc: status $status, $(cat "$work/err")"
checks=$((checks + 1))
grep -qx 'newvlab_000=long_48000_stereo.flac 0:00.500' "$work/snap/state.txt" || fail "the page: $(head -1 "$work/snap/state.txt")"

# What touches the disk: the same run with 20 page moves and without any.
printf 'import %s\n' "$flac" > "$work/alone"
cp "$work/alone" "$work/twenty"
for _ in $(seq 10); do printf 'page next\npage prev\n' >> "$work/twenty"; done
touches() { # script -> the calls that open for writing or flush
  # LeakSanitizer cannot work under a tracer: in a sanitizer build the leak check is left to the other tests.
  ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=open,openat,creat,fsync,fdatasync,syncfs,sync_file_range -o "$work/trace" \
    timeout 60 "$qelm" --batch "$1" > /dev/null 2>&1 || fail "$1: status $?"
  grep -E 'creat\(|O_WRONLY|O_RDWR|O_CREAT|fsync\(|fdatasync\(|syncfs\(|sync_file_range\(' "$work/trace" |
    grep -v -E ' = -1 |/dev/null' | sed -E 's/^[0-9]+ +//' | sort
}
touches "$work/alone" > "$work/alone.touches"
touches "$work/twenty" > "$work/twenty.touches"
checks=$((checks + 1))
diff "$work/alone.touches" "$work/twenty.touches" > "$work/diff" || fail "20 page moves touched the disk: $(cat "$work/diff")"

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
