#!/usr/bin/env bash
# Builds everything with its tests and runs them all through CTest; then
# builds the engine's and the processor's tests again with AddressSanitizer
# and UndefinedBehaviorSanitizer and runs those, failing on any report. The
# engine, its tests and tools build with their warnings as errors. The
# editor and host tests need a display: they run under a virtual one.
# ORVANE_SKIP_SANITIZERS=1 skips the second stage (local runs only).
set -euo pipefail
source "$(dirname "$0")/common.sh"

stage() {
  echo "== $1: $((SECONDS - stage_start)) s"
  stage_start=$SECONDS
}
stage_start=$SECONDS

bash "$ROOT/scripts/install-deps.sh"
configure -DORVANE_TESTS=ON -DORVANE_WERROR=ON
cmake --build "$BUILD_DIR" -j "$JOBS"
stage "build"
(cd "$BUILD_DIR" && with_display ctest --output-on-failure -j "$JOBS" --timeout 900)
stage "tests"

if [ "${ORVANE_SKIP_SANITIZERS:-0}" = 1 ]; then
  echo "Sanitizer stage skipped (ORVANE_SKIP_SANITIZERS=1)"
  exit 0
fi
configure_sanitized
cmake --build "$SANITIZE_DIR" --target orvane_sanitized_tests -j "$JOBS"
stage "sanitizer build"
# CTest's own summary closes the output: it times this last stage.
(cd "$SANITIZE_DIR" && with_display ctest -L sanitized --output-on-failure -j "$JOBS" --timeout 900)
