#!/usr/bin/env bash
# The window's thread never opens a sound file or a cache entry: qelm started with a cut MP3 under
# strace, once to make its overview (kept in the cache folder) and once to read it back from there,
# each run ended by SIGTERM once the cache says it is done; every open of either is on another thread.
# The same for a WAV file opened as "select WAVE" opens it, by a script.
#   window_thread_io_test.sh QELM
set -u
qelm="$1"
work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

ffmpeg -loglevel error -f lavfi -i "sine=f=440:d=180:r=44100" -ac 2 -b:a 96k "$work/whole.mp3" || exit 1
head -c $(( $(stat -c %s "$work/whole.mp3") * 7 / 10 )) "$work/whole.mp3" > "$work/cut.mp3"
export XDG_CACHE_HOME="$work/cache" QT_QPA_PLATFORM=offscreen

# Waits, at most a minute, until the command succeeds.
wait_for() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}
kept() { compgen -G "$work/cache/qelm/*.cache" > /dev/null; }
read_kept() { grep -qs "$work/cache/qelm/[0-9a-f]*\.cache\", O_RDONLY" "$1"; }

run() { # name, the state that ends the run
  local log="$work/$1.trace"
  ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=open,openat -o "$log" "$qelm" "$work/cut.mp3" > "$work/$1.out" 2>&1 &
  local tracer=$!
  pids+=("$tracer")
  wait_for "${@:2}" || fail "$1: the overview never came"
  local main
  main=$(pgrep -P "$tracer" -x qelm) || { fail "$1: qelm is not running"; return; }
  kill -TERM "$main"
  wait "$tracer"
  # strace -f starts each line with the thread's id; the window's thread has the process's own.
  local opens
  opens=$(grep -E "cut\.mp3|$work/cache/qelm/[0-9a-f]*\.cache\"" "$log" | grep -v ' = -1 ')
  [ -n "$opens" ] || fail "$1: nothing opened the file"
  if grep -q "^$main " <<< "$opens"; then
    fail "$1: the window's thread opened: $(grep "^$main " <<< "$opens" | head -3)"
  fi
}
run made kept
run kept read_kept "$work/kept.trace"

# "select WAVE" reads its file aside too: a script opens a WAV file as the window's button does.
sox -n -r 44100 -c 1 -b 16 "$work/small.wav" synth 0.3 sine 440
printf 'open %s\n' "$work/small.wav" > "$work/open.script"
ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=open,openat -o "$work/wave.trace" "$qelm" --batch "$work/open.script" > "$work/wave.out" 2>&1 ||
  fail "select WAVE: the script failed: $(cat "$work/wave.out")"
main=$(head -1 "$work/wave.trace" | cut -d' ' -f1)
opens=$(grep 'small\.wav"' "$work/wave.trace" | grep -v ' = -1 ')
[ -n "$opens" ] || fail "select WAVE: nothing opened the file"
if grep -q "^$main " <<< "$opens"; then
  fail "select WAVE: the main thread opened: $(grep "^$main " <<< "$opens" | head -3)"
fi

[ $failures -eq 0 ] && echo "the window's thread opened neither the files nor the cache entry"
exit $((failures > 0))
