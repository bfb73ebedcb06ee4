#!/usr/bin/env bash
# Sound files of every kind importing reads, made with Debian's sox and ffmpeg, and the references
# sox makes of them: `sox SOURCE -c 1 -r 44100 -b 16 -D REF rate -v trim START 0.5`, the whole file
# resampled and then cut, as an excerpt is. (Cutting first, `trim START 0.5 rate -v`, starts sox's
# filter on a cut: its ringing reaches a few hundred samples in from each end at low rates; those
# references are made too, as ref_cut_first_NAME.wav.)
# The signal: a tone on the first channel, a chirp on the second, others between (a mono file
# has the tone alone). Lossy files hold a tone (997 Hz, -6 dBFS) and a chirp 30 dB below it.
set -euo pipefail
dir="$1"
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"

signal() { # channels -> synth arguments, one per channel
  local specs=("sine 997" "sine 100+15000" "sine 440" "sine 2000" "sine 3100" "sine 5000" "sine 7000" "sine 300")
  echo "${specs[@]:0:$1}"
}

# name rate channels bits(-b/-e) seconds start ; the source is the lossless file itself
lossless() {
  local name=$1 rate=$2 channels=$3 encoding=$4 seconds=$5 start=$6
  # shellcheck disable=SC2046
  sox -R -n -r "$rate" -c "$channels" $encoding "$name" synth "$seconds" $(signal "$channels") gain -3
  echo "$name $start"
}

{
  lossless u8_22050_mono.wav 22050 1 "-b 8 -e unsigned" 2 0.3
  lossless s16_48000_stereo.wav 48000 2 "-b 16" 3 1.25
  lossless s24_96000_stereo.wav 96000 2 "-b 24" 3 2
  lossless s32_44100_3ch.wav 44100 3 "-b 32" 2 0.7
  lossless f32_48000_stereo.wav 48000 2 "-e floating-point -b 32" 2 1
  lossless f64_88200_mono.wav 88200 1 "-e floating-point -b 64" 2 0.5
  lossless extensible_s24_48000_6ch.wav 48000 6 "-b 24" 2 1.1
  lossless s16_32000_8ch.wav 32000 8 "-b 16" 2 0.9
  lossless s16_44100_stereo.w64 44100 2 "-b 16" 2 0.4
  lossless s24_44100_stereo.aiff 44100 2 "-b 24" 2 1.5
  lossless f32_48000_stereo.aifc 48000 2 "-e floating-point -b 32" 2 0.25
  lossless s24_96000_stereo.flac 96000 2 "-b 24" 3 2.2
  lossless s16_8000_mono.flac 8000 1 "-b 16" 2 1
  lossless s24_384000_stereo.flac 384000 2 "-b 24" 1.5 0.6
} > lossless.txt
# RF64 comes from ffmpeg, which writes it from a WAV of the same samples.
sox -R -n -r 48000 -c 2 -b 16 rf64_source.wav synth 2 $(signal 2) gain -3
ffmpeg -nostdin -loglevel error -y -i rf64_source.wav -c:a pcm_s16le -rf64 always s16_48000_stereo_rf64.wav
echo "s16_48000_stereo_rf64.wav 0.8" >> lossless.txt

while read -r name start; do
  source="$name"
  [ "$name" = s16_48000_stereo_rf64.wav ] && source=rf64_source.wav
  sox -R "$source" -c 1 -r 44100 -b 16 -D "ref_$name.wav" rate -v trim "$start" 0.5
  sox -R "$source" -c 1 -r 44100 -b 16 -D "ref_cut_first_$name.wav" trim "$start" 0.5 rate -v
done < lossless.txt

# Lossy: tone at -6 dBFS on every channel, the chirp 30 dB below it.
sox -R -n -r 48000 -c 1 -b 24 tone.wav synth 3 sine 997 gain -6
sox -R -n -r 48000 -c 1 -b 24 chirp.wav synth 3 sine 100+15000 gain -36
sox -R -m -v 1 tone.wav -v 1 chirp.wav -c 2 lossy_source.wav
sox -R -n -r 44100 -c 1 -b 24 tone44.wav synth 3 sine 997 gain -6
sox -R -n -r 44100 -c 1 -b 24 chirp44.wav synth 3 sine 100+15000 gain -36
sox -R -m -v 1 tone44.wav -v 1 chirp44.wav -c 2 lossy_source_44100.wav
ffmpeg -nostdin -loglevel error -y -i lossy_source.wav -c:a libvorbis -q:a 6 vorbis_48000_stereo.ogg
ffmpeg -nostdin -loglevel error -y -i lossy_source.wav -c:a libopus -b:a 128k opus_48000_stereo.opus
ffmpeg -nostdin -loglevel error -y -i lossy_source_44100.wav -c:a libmp3lame -b:a 192k mp3_44100_stereo.mp3
ffmpeg -nostdin -loglevel error -y -i lossy_source.wav -c:a aac -b:a 192k aac_48000_stereo.m4a
# The same with its index at the start, as a file made for streaming has it.
ffmpeg -nostdin -loglevel error -y -i lossy_source.wav -c:a aac -b:a 192k -movflags +faststart aac_index_first_48000_stereo.m4a
ffmpeg -nostdin -loglevel error -y -i lossy_source_44100.wav -c:a aac -b:a 192k -f adts aac_44100_stereo.aac
printf '%s\n' vorbis_48000_stereo.ogg opus_48000_stereo.opus mp3_44100_stereo.mp3 aac_48000_stereo.m4a aac_44100_stereo.aac > lossy.txt
# Their references: ffmpeg's own decoding of the half second from 1 s on (an encoder may change
# the tone's level a little; the decoders must agree on what the file holds).
while read -r name; do
  ffmpeg -nostdin -loglevel error -y -ss 1 -t 0.5 -i "$name" -ac 1 -ar 44100 -c:a pcm_s16le "ref_$name.wav"
done < lossy.txt

# Every file name ending the list of formats names, for the test that imports one of each.
cp s16_48000_stereo_rf64.wav s16_48000_stereo.rf64
cp s24_44100_stereo.aiff s24_44100_stereo.aif
cp vorbis_48000_stereo.ogg vorbis_48000_stereo.oga
cp aac_48000_stereo.m4a aac_48000_stereo.mp4

# Resampling quality: a 48 kHz tone at 19 kHz, 0.1 dB below full scale.
sox -R -n -r 48000 -c 1 -e floating-point -b 32 tone_19k_48000.wav synth 2 sine 19000 gain -0.1

# Clipping: a float file 3 dB over full scale.
sox -R -n -r 44100 -c 1 -e floating-point -b 32 loud_f32_44100_mono.wav synth 1 sine 1000 gain 3

# Paging: 4.3 seconds of 48 kHz stereo FLAC.
sox -R -n -r 48000 -c 2 -b 24 long_48000_stereo.flac synth 4.3 $(signal 2) gain -3

# Errors: cut at 60 % of each kind, no sound library knows, empty, and shorter than half a second.
for name in s16_48000_stereo.wav s16_44100_stereo.w64 s24_44100_stereo.aiff s24_96000_stereo.flac \
            s16_48000_stereo_rf64.wav vorbis_48000_stereo.ogg opus_48000_stereo.opus mp3_44100_stereo.mp3 \
            aac_48000_stereo.m4a aac_index_first_48000_stereo.m4a; do
  size=$(stat -c %s "$name")
  head -c $((size * 6 / 10)) "$name" > "cut_$name"
done
head -c 4096 /dev/urandom > noise.bin
: > empty.wav
sox -R -n -r 48000 -c 2 -b 16 short_48000_stereo.wav synth 0.2 $(signal 2) gain -3
echo "import files: done"

# A FLAC file that libsndfile 1.2 cannot seek to every frame of (it reads through them): a sweep, a
# quiet tone, a burst of noise and the tone again, joined by sox.
sox -R -n -r 48000 -c 2 seek_a.flac synth 40 sine 200-4000 synth 40 sine amod 0.3 gain -6
sox -R -n -r 48000 -c 2 seek_b.flac synth 20 sine 1000 gain -30
sox -R -n -r 48000 -c 2 seek_c.flac synth 2 pinknoise gain -3
sox -R seek_a.flac seek_b.flac seek_c.flac seek_b.flac seek_trap.flac
rm seek_a.flac seek_b.flac seek_c.flac
