#!/usr/bin/env bash
# Builds the WAV reader's libFuzzer target with clang (address and undefined-behaviour sanitizers)
# and runs it for the given number of seconds, starting from the test fixtures and the samples.
# Crashes are written to fuzz/crashes/; each one found becomes a case in the reader's tests.
set -euo pipefail
seconds="${1:-600}"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build/fuzz"
mkdir -p "$out/corpus" "$root/fuzz/crashes"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root/src" \
  "$root/src/state/analysis_state.cpp" "$root/src/state/private_heap.cpp" \
  "$root/src/state/byte_source.cpp" "$root/src/state/wave_reader.cpp" \
  "$root/fuzz/wave_reader_fuzz.cpp" -o "$out/wave_reader_fuzz"
cp "$root"/tests/fixtures/*.wav "$root"/samples/*.wav "$out/corpus/"
echo "fuzz: running the WAV reader for ${seconds} s"
"$out/wave_reader_fuzz" -max_total_time="$seconds" -max_len=70000 -print_final_stats=1 \
  -artifact_prefix="$root/fuzz/crashes/" "$out/corpus" 2>&1 | tee "$out/last-run.log" | grep -E '^#[0-9]+.*(DONE|pulse)|stat::|ERROR|SUMMARY' || true
# libFuzzer's own exit status is lost in the pipe: a crash leaves an artifact and an ERROR line.
if grep -q -E '^==[0-9]+==ERROR|deadly signal|SUMMARY: ' "$out/last-run.log"; then
  echo "fuzz: FAILED, see $out/last-run.log and fuzz/crashes/"
  exit 1
fi
echo "fuzz: no crash"
