#!/usr/bin/env bash
# Line coverage of the WAV reader by the reader target's corpus (build/fuzz/corpus/wave_reader, grown
# by run_fuzz.sh, or FUZZ_CORPUS; and the seeds): builds the target with clang's source coverage, replays the corpus
# once, and prints llvm-cov's report for the reader's files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
corpus="${FUZZ_CORPUS:-$root/build/fuzz/corpus/wave_reader}"
if [ -z "$(ls -A "$corpus" 2> /dev/null)" ]; then
  echo "fuzz-coverage: no corpus in $corpus yet; run make fuzz first" >&2
  exit 2
fi
out="$root/build/fuzz-coverage"
mkdir -p "$out"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer -fprofile-instr-generate -fcoverage-mapping -I"$root/src" \
  "$root/src/state/analysis_state.cpp" "$root/src/state/private_heap.cpp" \
  "$root/src/state/byte_source.cpp" "$root/src/state/wave_reader.cpp" \
  "$root/fuzz/wave_reader_fuzz.cpp" -o "$out/wave_reader_fuzz"
rm -f "$out"/*.profraw
LLVM_PROFILE_FILE="$out/run-%p.profraw" "$out/wave_reader_fuzz" -runs=0 \
  "$corpus" "$root/fuzz/seeds/reader" > "$out/replay.log" 2>&1 || true
llvm-profdata-14 merge -sparse "$out"/*.profraw -o "$out/reader.profdata"
llvm-cov-14 report "$out/wave_reader_fuzz" -instr-profile="$out/reader.profdata" \
  "$root/src/state/wave_reader.cpp" "$root/src/state/byte_source.cpp"
