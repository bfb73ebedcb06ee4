#!/usr/bin/env bash
# The whole-file overview and the corpus run beside sox, on files made here (in the build tree):
# an hour of 48 kHz stereo FLAC and fifty minutes of MP3, each file's complete overview against
# `sox FILE -n` (medians of 3 runs), peak memory against a ten-second file, and 20 copies of the hour
# (hard links: the same bytes, read from the page cache by both) through `qelm --overviews`
# against `sox FILE -n` for the same 20 files with `xargs -P 2`.
#   overview_bench.sh QELM FOLDER
set -eu
qelm=$(realpath "$1")
dir=$(realpath -m "$2")
mkdir -p "$dir"
cd "$dir"
[ -s hour.flac ] || sox -n -r 48000 -c 2 -b 16 hour.flac synth 3600 pinknoise vol 0.3
[ -s fifty.mp3 ] || ffmpeg -loglevel error -y -f lavfi -i "anoisesrc=d=3000:c=pink:r=44100:a=0.3" -ac 2 -b:a 128k fifty.mp3
[ -s ten.flac ] || sox -n -r 48000 -c 2 -b 16 ten.flac synth 10 pinknoise vol 0.3

seconds() { # command...: the wall time of one run
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
median3() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
overview() { # FILE: the complete overview, as the batch verb makes it
  printf 'import %s\noverview %s/out.json\n' "$1" "$dir" | "$qelm" --batch -
}
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -1; }

echo "The complete overview of a whole file (qelm --batch: import, then overview FILE.json), medians of 3 runs"
for file in hour.flac fifty.mp3; do
  q=() s=()
  for _ in 1 2 3; do
    q+=("$(seconds overview "$file")")
    s+=("$(seconds sox "$file" -n)")
  done
  qm=$(median3 "${q[@]}") sm=$(median3 "${s[@]}")
  printf '  %-10s qelm %6.2f s   sox FILE -n %6.2f s   ratio %.2f\n' "$file" "$qm" "$sm" "$(echo "$qm / $sm" | bc -l)"
done
printf 'import %s\noverview %s/out.json\n' "$dir/hour.flac" "$dir" > hour.script
printf 'import %s\noverview %s/out.json\n' "$dir/ten.flac" "$dir" > ten.script
hour=$(peak_kb "$qelm" --batch hour.script) ten=$(peak_kb "$qelm" --batch ten.script)
printf '  peak memory: %d MB for the hour, %d MB for ten seconds (%+d MB)\n' $((hour / 1024)) $((ten / 1024)) $(((hour - ten) / 1024))

echo "20 copies of the hour's FLAC (20 hours of sound)"
mkdir -p copies
for i in $(seq 20); do ln -f hour.flac "copies/hour$i.flac"; done
ls "$dir"/copies/*.flac > copies.list
rm -rf corpus-out
q=$(seconds "$qelm" --overviews copies.list corpus-out)
s=$(seconds sh -c "xargs -P 2 -n 1 -I{} sox {} -n < copies.list")
printf '  qelm --overviews %6.1f s: %.2f hours of sound a second\n' "$q" "$(echo "20 / $q" | bc -l)"
printf '  sox FILE -n, xargs -P 2 %6.1f s: %.2f hours of sound a second\n' "$s" "$(echo "20 / $s" | bc -l)"
