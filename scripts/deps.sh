#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (idempotent).
set -euo pipefail

packages=(juce-modules-source cmake ninja-build patch g++ pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev xvfb xauth xdotool imagemagick ccache clang-14 libclang-rt-14-dev libclang-rt-22-dev
          fonts-open-sans python3-fonttools)
# npm fetches the one font weight Debian lacks; a Node.js that brings its own npm
# conflicts with Debian's npm package.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The fonts the interface embeds, into build/fonts.
"$(dirname "$0")/fonts.sh"
