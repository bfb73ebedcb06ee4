#!/usr/bin/env bash
# Makes a corpus of files written by another program (sox) in many formats, and a manifest that says,
# from what soxi reads in each file, what Qelm must do with it: "accept" (then FILE.raw holds sox's
# own decoding as signed 16-bit little-endian) or the refusal message.
set -euo pipefail
out="$1"
rm -rf "$out"
mkdir -p "$out"
cd "$out"

synth() { # name, sox output options..., then the synth length
  local name="$1"; shift
  sox -V1 -n "$@" "$name" synth 0.3 sine 300-5000 vol 0.6
}

# WAV files in many encodings, channel counts and rates.
synth mono16.wav -r 44100 -c 1 -b 16
sox -V1 -n -r 44100 -c 1 -b 16 mono16-short.wav synth 0.01 square 440
sox -V1 -n -r 44100 -c 1 -b 16 mono16-long.wav synth 1.2 sine 1000
sox -V1 -n -r 44100 -c 1 -b 16 mono16-exact.wav synth 22050s sine 1000
sox -V1 -n -r 44100 -c 1 -b 16 mono16-one-more.wav synth 22051s sine 1000
sox -V1 -n -r 44100 -c 1 -b 16 mono16-silent.wav trim 0 0.2
sox -V1 -n -r 44100 -c 1 -b 16 mono16-noise.wav synth 0.4 whitenoise
synth mono8.wav -r 44100 -c 1 -b 8
synth mono24.wav -r 44100 -c 1 -b 24
synth mono32.wav -r 44100 -c 1 -b 32
synth float32.wav -r 44100 -c 1 -e floating-point -b 32
synth float64.wav -r 44100 -c 1 -e floating-point -b 64
synth ulaw.wav -r 44100 -c 1 -e u-law
synth alaw.wav -r 44100 -c 1 -e a-law
synth ima-adpcm.wav -r 44100 -c 1 -e ima-adpcm
synth ms-adpcm.wav -r 44100 -c 1 -e ms-adpcm
synth stereo16.wav -r 44100 -c 2 -b 16
synth stereo8-22050.wav -r 22050 -c 2 -b 8
synth three-channels.wav -r 44100 -c 3 -b 16
synth mono16-22050.wav -r 22050 -c 1 -b 16
synth mono16-48000.wav -r 48000 -c 1 -b 16
synth mono16-8000.wav -r 8000 -c 1 -b 16
synth mono24-48000.wav -r 48000 -c 1 -b 24

# Metadata chunks: a LIST chunk (odd size, with its pad byte) between "fmt " and "data", and one
# before "fmt ". The RIFF size is mended to cover them.
with_chunk() { # source, target, where (before-fmt|before-data)
  local src="$1" dst="$2" where="$3" cut
  printf 'LIST\x0b\x00\x00\x00INFOISFTabc\x00' > "$dst.chunk"
  if [ "$where" = before-fmt ]; then cut=12; else
    cut=$(grep -obUaP 'data' "$src" | head -1 | cut -d: -f1); fi
  { head -c "$cut" "$src"; cat "$dst.chunk"; tail -c +"$((cut + 1))" "$src"; } > "$dst"
  rm "$dst.chunk"
  local size=$(( $(stat -c %s "$dst") - 8 ))
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((size & 255)) $(((size >> 8) & 255)) $(((size >> 16) & 255)) $(((size >> 24) & 255)))" |
    dd of="$dst" bs=1 seek=4 conv=notrunc status=none
}
with_chunk mono16.wav list-before-data.wav before-data
with_chunk mono16.wav list-before-fmt.wav before-fmt

# Files that are not WAVE at all, named .wav.
sox -V1 mono16.wav -t aiff aiff.wav
sox -V1 mono16.wav -t au au.wav
sox -V1 mono16.wav -t raw raw.wav
sox -V1 mono16.wav -t flac flac.wav 2>/dev/null || true
sox -V1 mono16.wav -t w64 w64.wav
sox -V1 mono16.wav -t voc voc.wav
printf 'RIFF\x10\x00\x00\x00AVI LIST\x04\x00\x00\x00hdrl' > avi.wav
: > empty.wav

# The manifest: what soxi reads decides what Qelm must do.
for f in *.wav; do
  type=$(soxi -t "$f" 2>/dev/null || echo none)
  if [ "$type" != wav ]; then
    printf '%s\t%s\n' "$f" "riff chunk not found"
  elif [ "$(soxi -c "$f")" != 1 ]; then
    printf '%s\t%s\n' "$f" "Sorry, this program is for single-channel only"
  elif [ "$(soxi -r "$f")" != 44100 ]; then
    printf '%s\t%s\n' "$f" "Sorry, this program need 44100 SamplePerSec"
  elif [ "$(soxi -b "$f")" != 16 ]; then
    printf '%s\t%s\n' "$f" "Sorry, this program need 16 BitsPerSample"
  else
    sox "$f" -t raw -e signed-integer -b 16 -L "$f.raw"
    printf '%s\t%s\n' "$f" accept
  fi
done > manifest.tsv
echo "corpus: $(wc -l < manifest.tsv) files in $out"
