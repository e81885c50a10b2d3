#!/usr/bin/env bash
# The main job: build the plug-in in Release, install Orvane.vst3 into
# ~/.vst3 and render a short demo through our VST3 host tool.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
configure -DORVANE_TESTS=OFF
cmake --build "$BUILD_DIR" --target Orvane_VST3 orvane_host orvane_snapshot -j "$JOBS"

bundle="$BUILD_DIR/Orvane_artefacts/Release/VST3/Orvane.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Orvane.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Orvane.vst3"

out="$ROOT/out"
mkdir -p "$out"
host="$(find "$BUILD_DIR" -type f -name orvane_host -perm -u+x | head -n 1)"
"$host" render --plugin "$HOME/.vst3/Orvane.vst3" --out "$out/demo.wav" --seconds 8
echo "Rendered $out/demo.wav"

snapshot="$(find "$BUILD_DIR" -type f -name orvane_snapshot -perm -u+x | head -n 1)"
xvfb-run -a "$snapshot" "$out/demo.png" --singing
echo "Wrote $out/demo.png"
