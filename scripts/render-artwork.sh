#!/usr/bin/env bash
# Re-renders the pedal artwork into resources/images/ (committed, so that a normal
# build needs no renderer) and writes mock-ups of the whole pedal and sheets of the
# strips' frames into build/artwork/mockups/ to look at.
set -euo pipefail
source "$(dirname "$0")/common.sh"

"$root/scripts/deps.sh"

# The renderer draws its print in Open Sans; optipng makes the PNGs smaller.
missing=()
for p in fonts-open-sans optipng; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

set_cmake_common
tree="$root/build/artwork"
cmake -S "$root" -B "$tree" "${cmake_common[@]}" -DCMAKE_BUILD_TYPE=Release -DVH_BUILD_ARTWORK=ON \
    -DVH_BUILD_TESTS=OFF -DVH_BUILD_BUNDLE=OFF -DVH_BUILD_HOST=OFF -DVH_BUILD_BENCH=OFF
cmake --build "$tree" -j "$jobs" --target vh_artwork

"$tree/resources/artwork/vh_artwork" "$root/resources/images" "$tree/mockups"
optipng -quiet -o2 -strip all "$root"/resources/images/*.png
ls -l "$root"/resources/images/*.png
echo "Mock-ups: $tree/mockups"
