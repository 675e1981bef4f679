#!/usr/bin/env bash
# Builds the release build of everything and installs the VST3 bundle into ~/.vst3.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$root/scripts/deps.sh"
configure_and_build release -DCMAKE_BUILD_TYPE=Release

bundle=$(find "$root/build/release" -type d -name "VorlakeHalvendrick.vst3" -path "*Release/VST3*" | head -n 1)
if [ -z "$bundle" ]; then
    echo "The VST3 bundle was not built" >&2
    exit 1
fi
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/VorlakeHalvendrick.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/VorlakeHalvendrick.vst3"
