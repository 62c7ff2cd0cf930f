#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the walks' pictures against the walks' traces in TRACES (what
# .ci/docs/trace-walks.sh left, a SLUG.json for each walk): doc/walk-steps.svg,
# the walk's, and doc/wrong-walks/SLUG.svg for each walk that breaks, whose
# trace's kind is misuses or sound.
#   - Each is drawn afresh from its trace (.ci/docs/walks/draw.mjs svg), and
#     must be the same bytes; there is a picture for each walk that breaks,
#     and for no other.
#   - Each, read back, draws what its trace says (.ci/docs/walks/check-picture.mjs,
#     its own reading of the trace): each row's list, line, iterators (name,
#     place, verdict) and moves. A fault of the drawing's, redrawn into doc/,
#     fails here.
#   - Each is well-formed XML (xmllint), with no script and no reference to
#     anything outside it, and renders (rsvg-convert, from librsvg2-bin)
#     without a warning to a PNG of the size it declares, left in WORK_DIR.
# With --update it writes the pictures instead, in the working tree, and
# removes those of walks that no longer break.
# Usage: .ci/docs/check-walk-pictures.sh [--update] TRACES [WORK_DIR]   (default: out/walk-pictures)
set -euo pipefail
usage() { echo "usage: $0 [--update] TRACES [WORK_DIR]" >&2; exit 2; }
update=false
if [[ "${1:-}" == --update ]]; then
    update=true
    shift
fi
(($# == 1 || $# == 2)) || usage
traces=$(realpath "$1")
# A directory given is the caller's; the default is in the source tree.
work=$(realpath -m "${2:-$(dirname "${BASH_SOURCE[0]}")/../../out/walk-pictures}")
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
mkdir -p "$work/drawn/wrong-walks"
rm -f "$work"/drawn/*.svg "$work"/drawn/wrong-walks/*.svg "$work"/*.png "$work"/*.log

# Each picture, drawn afresh: the walk's, then each that breaks. Every walk
# the harness plants has a trace, whatever its kind.
draw() { # TRACE PICTURE
    node .ci/docs/walks/draw.mjs svg "$1" >"$2" || { echo "check-walk-pictures.sh: could not draw $1" >&2; exit 1; }
    [[ "$(head -c 5 "$2")" == '<?xml' ]] || { echo "check-walk-pictures.sh: draw.mjs drew no picture of $1" >&2; exit 1; }
}
trace_of() { # SLUG
    local trace=$traces/$1.json
    [[ -s "$trace" ]] || { echo "check-walk-pictures.sh: $trace is missing or empty" >&2; exit 1; }
    printf '%s\n' "$trace"
}
# Each picture's trace, by the picture's path in doc/.
declare -A traced
trace=$(trace_of remove-zeros)
draw "$trace" "$work/drawn/walk-steps.svg"
traced[doc/walk-steps.svg]=$trace
walks=$(.ci/wrong-walks/plant-wrong-walks.sh --list | cut -f1)
[[ -n "$walks" ]] || { echo "check-walk-pictures.sh: plant-wrong-walks.sh --list names no walk" >&2; exit 1; }
drawn=1
while IFS= read -r slug; do
    trace=$(trace_of "$slug")
    kind=$(jq -r .kind "$trace")
    case $kind in
    misuses | sound) ;;
    right) continue ;;
    *) echo "check-walk-pictures.sh: $trace: kind \"$kind\" is none of misuses, sound and right" >&2; exit 1 ;;
    esac
    draw "$trace" "$work/drawn/wrong-walks/$slug.svg"
    traced[doc/wrong-walks/$slug.svg]=$trace
    drawn=$((drawn + 1))
done <<<"$walks"

if $update; then
    mkdir -p doc/wrong-walks
    for picture in doc/wrong-walks/*.svg; do
        [[ ! -e "$picture" || -f "$work/drawn/${picture#doc/}" ]] || { rm -- "$picture" && echo "removed $picture"; }
    done
    for picture in "$work"/drawn/*.svg "$work"/drawn/wrong-walks/*.svg; do
        committed=doc/${picture#"$work/drawn/"}
        cmp -s "$picture" "$committed" || { cp "$picture" "$committed" && echo "rewrote $committed"; }
    done
fi

failed=false
fail() { echo "check-walk-pictures.sh: $*" >&2; failed=true; }
# The pictures drawn and those committed are the same files, byte for byte.
committed=$({ ls doc/walk-steps.svg; find doc/wrong-walks -name '*.svg'; } 2>/dev/null | sort)
expected=$(cd "$work/drawn" && find . -name '*.svg' | sed 's|^\./|doc/|' | sort)
if [[ "$committed" != "$expected" ]]; then
    fail "the pictures in doc/ are not those the walks draw (< in doc/, > drawn):"
    diff <(printf '%s\n' "$committed") <(printf '%s\n' "$expected") >&2 || true
fi
while IFS= read -r picture; do
    drawn_picture=$work/drawn/${picture#doc/}
    if [[ -f "$picture" && -f "$drawn_picture" ]] && ! cmp -s "$picture" "$drawn_picture"; then
        fail "$picture is not what the walk's trace draws (- committed, + drawn)"
        diff -u "$picture" "$drawn_picture" >&2 || true
    fi
done <<<"$expected"
if $failed; then
    echo "check-walk-pictures.sh: bash .ci/docs/update-docs.sh redraws them" >&2
    exit 1
fi

# Each stands alone, is well-formed, and renders at its size.
while IFS= read -r picture; do
    xmllint --noout "$picture"
    # No script, and nothing fetched: a font or a picture.
    if grep -n -i -E '<script|href=|@import|url\([^#]' "$picture" >&2; then
        fail "$picture runs a script or refers to something outside it (above)"
        continue
    fi
    png=$work/$(basename "$picture" .svg).png
    # A warning of the renderer's is a fault of the picture's.
    rsvg-convert --format=png --output="$png" "$picture" 2>"$png.log"
    if [[ -s "$png.log" ]]; then
        fail "rsvg-convert warned about $picture: $(cat "$png.log")"
        continue
    fi
    # A PNG's header holds its width and height, each in four bytes from byte 16.
    size=$(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4) "x" ($5 * 16777216 + $6 * 65536 + $7 * 256 + $8) }')
    declared=$(sed -n 's/^<svg .* width="\([0-9]*\)" height="\([0-9]*\)".*/\1x\2/p' "$picture")
    [[ -n "$declared" && "$size" == "$declared" ]] ||
        fail "$picture rendered at ${size:-no size}, though it declares ${declared:-none}"
    # What it draws, read back against its trace; a reading that says nothing fails too.
    compared=$(node .ci/docs/walks/check-picture.mjs "${traced[$picture]}" "$picture") ||
        { fail "$picture does not draw what its trace says (above)"; continue; }
    [[ "$compared" =~ ^"$picture: "[1-9][0-9]*" rows, " ]] ||
        fail "check-picture.mjs said nothing of $picture that it compared: ${compared:-nothing}"
done <<<"$expected"
$failed && exit 1
echo "check-walk-pictures.sh: $drawn pictures, each what its walk's trace draws, read back as the trace says, well-formed, and rendered at its size"
