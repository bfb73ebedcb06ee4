#!/usr/bin/env bash
# Makes Qelm's sample recordings: mono, 44.1 kHz, 16-bit, at most 22050 samples (half a second).
set -euo pipefail
cd "$(dirname "$0")"
fmt=(-r 44100 -c 1 -b 16 -e signed-integer)
# sox dithers when it lowers the bit depth, from a random seed unless -R (repeatable) fixes it: with
# it, every run makes the same bytes. espeak-ng has no random source.
sox() { command sox -R "$@"; }

# A rising chirp, 200 Hz to 12 kHz.
sox -n "${fmt[@]}" chirp.wav synth 0.5 sine 200:12000 vol 0.8
# Two tones at once, 440 Hz and 3 kHz.
sox -n "${fmt[@]}" two-tones.wav synth 0.5 sine 440 sine 3000 channels 1 vol 0.8
# Clicks every 10 ms: a 1 ms square burst, then silence.
sox -n "${fmt[@]}" click.wav synth 0.001 square 1000 vol 0.9 pad 0 0.009
sox click.wav "${fmt[@]}" click-train.wav repeat 49 trim 0 0.5
rm click.wav
# A spoken phrase, synthesised, converted and cut to half a second.
espeak-ng -v en -s 190 -w speech-raw.wav "Hello Qelm"
sox speech-raw.wav "${fmt[@]}" speech.wav silence 1 0.01 1% trim 0 0.5 norm -1
rm speech-raw.wav

for f in chirp two-tones click-train speech; do
  printf '%s: %s samples\n' "$f.wav" "$(soxi -s "$f.wav")"
done
