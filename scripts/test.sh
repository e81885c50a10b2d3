#!/usr/bin/env bash
# Builds everything with its tests and runs them all through CTest. The
# engine, its tests and tools build with their warnings as errors. The
# editor and host tests need a display: they run under a virtual one.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
configure -DORVANE_TESTS=ON -DORVANE_WERROR=ON
cmake --build "$BUILD_DIR" -j "$JOBS"
cd "$BUILD_DIR"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$JOBS" --timeout 900
