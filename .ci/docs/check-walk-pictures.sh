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
#   - Each is well-formed XML, with no script and no reference to anything
#     outside it, and renders without a warning at the size it declares
#     (.ci/docs/check-svg.sh, leaving the PNGs in WORK_DIR/rendered).
# First, the byte comparison and the reading back are each shown to fail a
# copy of the walk's picture with a value changed.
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
rm -f "$work"/drawn/*.svg "$work"/drawn/wrong-walks/*.svg "$work"/*.log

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
# Whether a committed picture is what was drawn, byte for byte.
same() { cmp -s "$1" "$2"; }
# What PICTURE draws, read back against TRACE; a reading that says nothing fails too.
reads_as_traced() { # TRACE PICTURE
    local compared
    compared=$(node .ci/docs/walks/check-picture.mjs "$1" "$2") || return 1
    [[ "$compared" =~ ^"$2: "[1-9][0-9]*" rows, " ]] ||
        { echo "check-picture.mjs said nothing of $2 that it compared: ${compared:-nothing}" >&2; return 1; }
}

# First, both comparisons fail a copy of the walk's picture with one of its
# values changed: a comparison that passes everything fails here.
planted=$work/planted-walk-steps.svg
grep -q '>-4<' "$work/drawn/walk-steps.svg" ||
    { echo "check-walk-pictures.sh: the walk's picture has no -4 to change for its first comparisons" >&2; exit 1; }
sed '0,/>-4</s//>-5</' "$work/drawn/walk-steps.svg" >"$planted"
! same "$planted" "$work/drawn/walk-steps.svg" || fail "the byte comparison passed a picture with a value changed"
! reads_as_traced "${traced[doc/walk-steps.svg]}" "$planted" 2>/dev/null ||
    fail "reading the picture back passed one with a value changed"
rm -f "$planted"
if $failed; then
    echo "check-walk-pictures.sh: a comparison above cannot see its fault" >&2
    exit 1
fi

# The pictures drawn and those committed are the same files, byte for byte.
committed=$({ ls doc/walk-steps.svg; find doc/wrong-walks -name '*.svg'; } 2>/dev/null | sort)
expected=$(cd "$work/drawn" && find . -name '*.svg' | sed 's|^\./|doc/|' | sort)
if [[ "$committed" != "$expected" ]]; then
    fail "the pictures in doc/ are not those the walks draw (< in doc/, > drawn):"
    diff <(printf '%s\n' "$committed") <(printf '%s\n' "$expected") >&2 || true
fi
while IFS= read -r picture; do
    drawn_picture=$work/drawn/${picture#doc/}
    if [[ -f "$picture" && -f "$drawn_picture" ]] && ! same "$picture" "$drawn_picture"; then
        fail "$picture is not what the walk's trace draws (- committed, + drawn)"
        diff -u "$picture" "$drawn_picture" >&2 || true
    fi
done <<<"$expected"
if $failed; then
    echo "check-walk-pictures.sh: bash .ci/docs/update-docs.sh redraws them" >&2
    exit 1
fi

# Each stands alone, is well-formed, and renders at its size.
mapfile -t pictures <<<"$expected"
.ci/docs/check-svg.sh "$work/rendered" "${pictures[@]}" >"$work/check-svg.log" ||
    { cat "$work/check-svg.log" >&2; exit 1; }
# Each draws what its trace says.
for picture in "${pictures[@]}"; do
    reads_as_traced "${traced[$picture]}" "$picture" || fail "$picture does not draw what its trace says (above)"
done
$failed && exit 1
echo "check-walk-pictures.sh: $drawn pictures, each what its walk's trace draws, read back as the trace says, well-formed, and rendered at its size"
