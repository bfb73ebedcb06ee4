#!/usr/bin/env bash
# The make targets a newcomer types, where CI can check them: each row runs one and checks its exit
# status and what it says.
set -u
root="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0
row() { # description, expected status, text expected in the output, command...
  local description="$1" expected="$2" text="$3"
  shift 3
  checks=$((checks + 1))
  "$@" > "$work/out" 2>&1
  local status=$?
  if [ "$status" -ne "$expected" ] || { [ -n "$text" ] && ! grep -qF -- "$text" "$work/out"; }; then
    echo "FAIL: $description (status $status, expected $expected): $(tail -3 "$work/out")"
    failures=$((failures + 1))
  fi
}

row "an unknown fuzz target lists the targets" 2 "fuzz: no target 'nosuch'; the targets are: wave_reader load script import cache" \
  make -s -C "$root" fuzz FUZZ_TARGET=nosuch
mkdir "$work/empty-corpus"
row "coverage without a corpus says to fuzz first" 2 "run make fuzz first" \
  env FUZZ_CORPUS="$work/empty-corpus" make -s -C "$root" fuzz-coverage

# The samples, made again in a scratch folder, are the committed files byte for byte.
cp "$root/samples/make_samples.sh" "$work/"
row "make samples runs" 0 "speech.wav: 22050 samples" bash "$work/make_samples.sh"
for f in chirp two-tones click-train speech; do
  row "samples/$f.wav is remade byte for byte" 0 "" cmp "$work/$f.wav" "$root/samples/$f.wav"
done

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
