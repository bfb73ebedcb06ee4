#!/usr/bin/env bash
# Builds the libFuzzer targets (build/fuzz, clang with AddressSanitizer and UBSan) and runs them:
#   run_fuzz.sh SECONDS            the five targets one after another, sharing SECONDS
#   run_fuzz.sh SECONDS TARGET     one target (wave_reader, load, script, import or cache) for SECONDS
# Each target first replays its regression inputs (fuzz/regressions/TARGET, made when a first crash
# is found and fixed; none yet), then fuzzes from its seeds (fuzz/seeds/TARGET) and the corpus it has
# grown before. Crashes go to fuzz/crashes/.
set -euo pipefail
seconds="${1:-600}"
only="${2:-}"
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
targets=(wave_reader load script import cache)
if [ -n "$only" ]; then
  case " ${targets[*]} " in
    *" $only "*) targets=("$only") ;;
    *) echo "fuzz: no target '$only'; the targets are: ${targets[*]}" >&2; exit 2 ;;
  esac
fi
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz
out="$root/build/fuzz"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$root/fuzz/crashes"

share=$(( seconds / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1
failed=0
for target in "${targets[@]}"; do
  binary="$out/fuzz/${target}_fuzz"
  seeds="$root/fuzz/seeds/${target/wave_/}"
  corpus="$out/corpus/$target"
  mkdir -p "$corpus"
  options=(-max_len=70000 -timeout=20)
  case "$target" in
    wave_reader) options+=(-dict="$root/fuzz/wav.dict"); cp "$root"/tests/fixtures/*.wav "$root"/samples/*.wav "$corpus/" ;;
    load) options+=(-dict="$root/fuzz/wav.dict") ;;
    import) options+=(-dict="$root/fuzz/wav.dict") ;;
    script) options=(-max_len=4096 -timeout=20 -dict="$root/fuzz/script.dict") ;;
  esac
  log="$out/last-run-$target.log"
  regressions=("$root/fuzz/regressions/${target/wave_/}"/*)
  if [ -e "${regressions[0]}" ]; then
    echo "fuzz: $target: replaying ${#regressions[@]} regression inputs"
    "$binary" "${options[@]}" "${regressions[@]}" > "$log" 2>&1 || { echo "fuzz: $target: a regression input fails, see $log"; failed=1; continue; }
  fi
  echo "fuzz: running $target for ${share} s"
  "$binary" "${options[@]}" -max_total_time="$share" -print_final_stats=1 \
    -artifact_prefix="$root/fuzz/crashes/$target-" "$corpus" "$seeds" > "$log" 2>&1 || true
  grep -E '^#[0-9]+.*DONE|stat::number_of_executed_units|stat::new_units_added' "$log" || true
  # libFuzzer's exit status also covers its own shutdown: a finding leaves an ERROR line.
  if grep -q -E '^==[0-9]+==ERROR|deadly signal|SUMMARY: |ERROR: libFuzzer' "$log"; then
    echo "fuzz: $target FAILED, see $log and fuzz/crashes/"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "fuzz: no crash"
exit "$failed"
