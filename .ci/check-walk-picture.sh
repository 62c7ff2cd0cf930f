#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks doc/walk-steps.svg, the picture of the walk at each erase: the tracer
# redraws it from the real walk (.ci/step-table.sh --svg) and it must be the
# same bytes; it must be well-formed XML (xmllint), with no script and no
# reference to anything outside it; and it must render (rsvg-convert, from
# librsvg2-bin) without a warning to a PNG of the size it declares. The PNG
# is left in BUILD_DIR, to look at.
# Usage: .ci/check-walk-picture.sh [BUILD_DIR]   (default: out/walk-picture)
set -euo pipefail
# A directory given is the caller's; the default is in the source tree.
build=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../out/walk-picture}")
cd "$(dirname "${BASH_SOURCE[0]}")/.."
committed=doc/walk-steps.svg
mkdir -p "$build"

.ci/step-table.sh --svg "$build" >"$build/walk-steps.svg"
if ! cmp -s "$committed" "$build/walk-steps.svg"; then
    echo "check-walk-picture.sh: $committed is not what the walk draws (- committed, + drawn); redraw it with" \
        ".ci/step-table.sh --svg >$committed" >&2
    diff -u "$committed" "$build/walk-steps.svg" >&2 || true
    exit 1
fi

xmllint --noout "$committed"
# It stands alone: no script, and nothing fetched, a font or a picture.
if grep -n -i -E '<script|href=|@import|url\([^#]' "$committed" >&2; then
    echo "check-walk-picture.sh: $committed runs a script or refers to something outside it (above)" >&2
    exit 1
fi

rm -f "$build/walk-steps.png"
# A warning of the renderer's is a fault of the picture's.
rsvg-convert --format=png --output="$build/walk-steps.png" "$committed" 2>"$build/rsvg-convert.log"
if [[ -s "$build/rsvg-convert.log" ]]; then
    echo "check-walk-picture.sh: rsvg-convert warned about $committed:" >&2
    cat "$build/rsvg-convert.log" >&2
    exit 1
fi
# A PNG's header holds its width and height, each in four bytes from byte 16.
size=$(od -An -tu1 -j16 -N8 "$build/walk-steps.png" |
    awk '{ print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4) "x" ($5 * 16777216 + $6 * 65536 + $7 * 256 + $8) }')
declared=$(sed -n 's/^<svg .* width="\([0-9]*\)" height="\([0-9]*\)".*/\1x\2/p' "$committed")
if [[ -z "$declared" || "$size" != "$declared" ]]; then
    echo "check-walk-picture.sh: $committed rendered at ${size:-no size}, though it declares ${declared:-none}" >&2
    exit 1
fi
echo "check-walk-picture.sh: $committed is what the walk draws, well-formed, and renders at $size"
