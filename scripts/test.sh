#!/usr/bin/env bash
# Builds everything with its tests and runs them all through CTest; then
# builds the engine's and the processor's tests again with AddressSanitizer
# and UndefinedBehaviorSanitizer and runs those, failing on any report. The
# engine, its tests and tools build with their warnings as errors. The
# editor and host tests need a display: they run under a virtual one.
# ORVANE_SKIP_SANITIZERS=1 skips the second stage (local runs only).
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
configure -DORVANE_TESTS=ON -DORVANE_WERROR=ON
cmake --build "$BUILD_DIR" -j "$JOBS"
(cd "$BUILD_DIR" && with_display ctest --output-on-failure -j "$JOBS" --timeout 900)

if [ "${ORVANE_SKIP_SANITIZERS:-0}" = 1 ]; then
  echo "Sanitizer stage skipped (ORVANE_SKIP_SANITIZERS=1)"
  exit 0
fi
configure_sanitized
cmake --build "$SANITIZE_DIR" --target orvane_sanitized_tests -j "$JOBS"
(cd "$SANITIZE_DIR" && with_display ctest -L sanitized --output-on-failure -j "$JOBS" --timeout 900)
