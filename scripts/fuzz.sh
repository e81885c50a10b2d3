#!/usr/bin/env bash
# The long fuzz run: every document reader (syllable bank, preset, saved
# state) on ORVANE_FUZZ_CASES damaged inputs (a million by default), in the
# AddressSanitizer and UndefinedBehaviorSanitizer build. Each input must read
# or fail with the reader's own message; a crash, a broken promise or any
# sanitizer report fails the run. ORVANE_FUZZ_SEED draws other inputs.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
configure_sanitized
cmake --build "$SANITIZE_DIR" --target engine_bank_tests preset_reader_tests processor_tests -j "$JOBS"

export ORVANE_FUZZ_CASES="${ORVANE_FUZZ_CASES:-1000000}"
seed="${ORVANE_FUZZ_SEED:-none, the suite seeds}"
echo "Fuzzing each reader on $ORVANE_FUZZ_CASES inputs (ORVANE_FUZZ_SEED: $seed)"
runs=(
  "tests/engine/engine_bank_tests SyllableBankReaderFuzz.*"
  "tests/processor/preset_reader_tests PresetReaderFuzz.*"
  "tests/processor/processor_tests SavedStateFuzz.*"
)
logs="$SANITIZE_DIR/fuzz"
mkdir -p "$logs"
pids=()
for run in "${runs[@]}"; do
  read -r binary filter <<<"$run"
  log="$logs/$(basename "$binary").log"
  (cd "$SANITIZE_DIR" && with_display "./$binary" --gtest_filter="$filter" >"$log" 2>&1) &
  pids+=("$!")
  # At most JOBS readers at once.
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do sleep 1; done
done

failed=0
for i in "${!pids[@]}"; do
  read -r binary _ <<<"${runs[$i]}"
  log="$logs/$(basename "$binary").log"
  if wait "${pids[$i]}"; then
    grep -E '^\[ +(OK|FAILED) +\]' "$log" || true
  else
    failed=1
    echo "FAILED: $binary (log: $log)"
    tail -n 40 "$log"
  fi
done
[ "$failed" = 0 ] && echo "Every reader held on $ORVANE_FUZZ_CASES inputs."
exit "$failed"
