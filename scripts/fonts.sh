#!/usr/bin/env bash
# Puts the four Open Sans faces the interface embeds into build/fonts (idempotent).
# Regular, Semibold and Bold come from Debian's fonts-open-sans; Debian has no
# Medium, so the 500 weight comes from the npm package @fontsource/open-sans
# (web font only) and is converted to TrueType with Debian's fontTools.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dest="$root/build/fonts"
debian=/usr/share/fonts/truetype/open-sans
fontsource_version=5.3.0
# Debian's interpreter: fontTools is a Debian package, whatever python3 is first on PATH.
python=/usr/bin/python3

mkdir -p "$dest"

for face in Regular Semibold Bold; do
    if ! cmp -s "$debian/OpenSans-$face.ttf" "$dest/OpenSans-$face.ttf"; then
        if [ ! -f "$debian/OpenSans-$face.ttf" ]; then
            echo "fonts.sh: $debian/OpenSans-$face.ttf is missing (install fonts-open-sans)" >&2
            exit 1
        fi
        cp "$debian/OpenSans-$face.ttf" "$dest/OpenSans-$face.ttf"
    fi
done

if [ -s "$dest/OpenSans-Medium.ttf" ]; then
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent "@fontsource/open-sans@$fontsource_version" >/dev/null)
tar -xzf "$work"/fontsource-open-sans-*.tgz -C "$work"

# The package splits each weight into subsets by script; the Latin one holds
# the letters, digits and punctuation the interface draws.
woff="$work/package/files/open-sans-latin-500-normal.woff"
if [ ! -f "$woff" ]; then
    echo "fonts.sh: @fontsource/open-sans@$fontsource_version has no Latin 500 woff; its files are:" >&2
    ls "$work/package/files" | grep -- '-500-normal' >&2 || true
    exit 1
fi

"$python" - "$woff" "$work/OpenSans-Medium.ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
font.flavor = None
font.save(sys.argv[2])
PY

mv "$work/OpenSans-Medium.ttf" "$dest/OpenSans-Medium.ttf"
echo "fonts.sh: fonts in $dest"
