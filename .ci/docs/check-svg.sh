#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that each PICTURE, an SVG file, is well-formed XML (xmllint), runs
# no script and refers to nothing outside it (a reference within it, "#id",
# is fine), and renders (rsvg-convert) without a warning to a PNG, left in
# WORK_DIR, of the size it declares: its width and height, or else its
# viewBox's. First, each check is shown to fail a copy of the first picture
# made wrong for it.
# Usage: .ci/docs/check-svg.sh WORK_DIR PICTURE...
set -euo pipefail
(($# >= 2)) || { echo "usage: $0 WORK_DIR PICTURE..." >&2; exit 2; }
work=$(realpath -m "$1")
shift
mkdir -p "$work"
rm -f "$work"/*.png "$work"/*.log "$work"/planted-*.svg

failed=false
fail() { echo "check-svg.sh: $*" >&2; failed=true; }

# Prints what in PICTURE runs a script or is fetched: a font, a style, a picture.
outside() { # PICTURE
    grep -n -i -E "<script|href=[\"'][^#\"']|@import|url\\([^#)]" "$1" || true
}

# Prints the size PICTURE declares, as WIDTHxHEIGHT in pixels.
declared_size() { # PICTURE
    local width height box
    width=$(xmllint --xpath 'string(/*[local-name()="svg"]/@width)' "$1")
    height=$(xmllint --xpath 'string(/*[local-name()="svg"]/@height)' "$1")
    if [[ -z "$width$height" ]]; then
        box=$(xmllint --xpath 'string(/*[local-name()="svg"]/@viewBox)' "$1")
        read -r _ _ width height <<<"$box"
    fi
    [[ "${width:-}" =~ ^[0-9]+$ && "${height:-}" =~ ^[0-9]+$ ]] && echo "${width}x${height}"
}

# Renders PICTURE to a PNG in WORK_DIR and prints its size; fails where the
# renderer warns.
rendered_size() { # PICTURE
    local png
    png=$work/$(basename "$1" .svg).png
    rsvg-convert --format=png --output="$png" "$1" 2>"$png.log" || { cat "$png.log" >&2; return 1; }
    [[ ! -s "$png.log" ]] || { cat "$png.log" >&2; return 1; }
    # A PNG's header holds its width and height, each in four bytes from byte 16.
    od -An -tu1 -j16 -N8 "$png" |
        awk 'NF == 8 { print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4) "x" ($5 * 16777216 + $6 * 65536 + $7 * 256 + $8) }'
}

# The canaries, from the first picture: cut to half its lines, no longer
# well-formed, which xmllint and rsvg-convert must each refuse; made to fetch
# a picture, which must be found. A tool that answers nothing fails here, and
# one that renders nothing leaves no size to compare.
first=$1
half=$work/planted-half.svg fetching=$work/planted-fetching.svg
head -n "$(($(wc -l <"$first") / 2))" "$first" >"$half"
sed '0,/<svg/s|<svg|<image href="https://example.invalid/a.png"/><svg|' "$first" >"$fetching"
if xmllint --noout "$half" 2>/dev/null; then
    fail "xmllint passed $first cut to half its lines"
fi
if rendered_size "$half" >/dev/null 2>&1; then
    fail "rsvg-convert rendered $first cut to half its lines without a word"
fi
[[ -n "$(outside "$fetching")" ]] || fail "a copy of $first that fetches a picture was not found out"
$failed && { echo "check-svg.sh: a check above cannot see its fault" >&2; exit 1; }
rm -f "$work"/planted-*

for picture in "$@"; do
    xmllint --noout "$picture" || { fail "$picture is not well-formed XML"; continue; }
    found=$(outside "$picture")
    [[ -z "$found" ]] || { fail "$picture runs a script or refers to something outside it: $found"; continue; }
    declared=$(declared_size "$picture" || true)
    size=$(rendered_size "$picture") || { fail "rsvg-convert warned about $picture, or failed (above)"; continue; }
    [[ -n "$declared" && "$size" == "$declared" ]] ||
        fail "$picture rendered at ${size:-no size}, though it declares ${declared:-none}"
done
$failed && exit 1
echo "check-svg.sh: $# pictures, each well-formed, self-contained and rendered at its size: $*"
