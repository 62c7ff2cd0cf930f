#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks doc/steps.html, the page that steps through each walk:
#   - it is, byte for byte, what .ci/docs/walks/page.mjs makes from TRACES,
#     the traces .ci/docs/trace-walks.sh left (made again in WORK_DIR);
#   - it refers to nothing outside it: no src, href (but to a #place in it),
#     @import, url() or address with a scheme (://);
#   - in Debian's Chromium, every walk steps as its trace says, with no
#     request but for the page itself (.ci/docs/walks/test-page.mjs, through
#     playwright-core, pinned in .ci/package-lock.json), which leaves a
#     screenshot of a stop in WORK_DIR, which must be there.
# First, the comparison, the search and the browser test's comparison are
# each shown to fail a page or trace made wrong for it.
# With --update, which .ci/docs/update-docs.sh gives, it first writes
# doc/steps.html in the working tree.
# Usage: .ci/docs/check-page.sh [--update] TRACES WORK_DIR
set -euo pipefail
usage() { echo "usage: $0 [--update] TRACES WORK_DIR" >&2; exit 2; }
update=false
if [[ "${1:-}" == --update ]]; then
    update=true
    shift
fi
(($# == 2)) || usage
[[ -d "$1" ]] || { echo "check-page.sh: $1 is not a directory of traces" >&2; exit 2; }
traces=$(realpath "$1")
work=$(realpath -m "$2")
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
mkdir -p "$work"
rm -f "$work/steps.html" "$work"/*.png

node .ci/docs/walks/page.mjs "$traces" >"$work/steps.html"
[[ -s "$work/steps.html" ]] || { echo "check-page.sh: page.mjs printed nothing" >&2; exit 1; }
if $update && ! cmp -s "$work/steps.html" doc/steps.html; then
    cp "$work/steps.html" doc/steps.html
    echo "rewrote doc/steps.html"
fi
# What in PAGE refers to something outside it.
outside() { # PAGE
    grep -n -o -i -E "\b(src|href|srcset|action|poster)[[:space:]]*=[[:space:]]*[\"']?[^#\"' >]|@import|url\(|://" \
        "$1" || true
}
# First, the comparison and the search each fail a copy of the page made
# wrong for them: one byte changed; a script fetched by a relative name, and
# a style sheet by an address without a scheme, each of which one pattern
# alone finds.
planted=$work/planted.html
grep -q '</head>' "$work/steps.html" || { echo "check-page.sh: page.mjs made a page with no </head>" >&2; exit 1; }
sed '0,/<\/head>/s||<!-- ~ --></head>|' "$work/steps.html" >"$planted"
! cmp -s "$planted" "$work/steps.html" || { echo "check-page.sh: cmp passed a page with a byte changed" >&2; exit 1; }
for fetched in '<script src="x.js"></script>' '<style>@import "//example.invalid/x.css";</style>'; do
    sed "0,/<\/head>/s||$fetched</head>|" "$work/steps.html" >"$planted"
    [[ -n "$(outside "$planted")" ]] || { echo "check-page.sh: a page with $fetched was not found out" >&2; exit 1; }
done
rm -f "$planted"

if ! cmp -s "$work/steps.html" doc/steps.html; then
    echo "check-page.sh: doc/steps.html is not what page.mjs makes from $traces (< committed, > made;" \
        "the data split at its commas); bash .ci/docs/update-docs.sh rewrites it" >&2
    { diff <(tr ',' '\n' <doc/steps.html) <(tr ',' '\n' <"$work/steps.html") || true; } | head -n 40 >&2
    exit 1
fi

found=$(outside doc/steps.html)
if [[ -n "$found" ]]; then
    echo "check-page.sh: doc/steps.html refers to something outside it: $found" >&2
    exit 1
fi

.ci/node-packages.sh --require
node .ci/docs/walks/test-page.mjs doc/steps.html "$traces" "$work"
# A browser that drew nothing leaves no picture.
shots=("$work"/*-stop.png)
[[ -s "${shots[0]}" && "$(head -c 8 "${shots[0]}" | od -An -tx1 | tr -d ' ')" == 89504e470d0a1a0a ]] ||
    { echo "check-page.sh: the browser test left no screenshot (a PNG) of a stop in $work" >&2; exit 1; }
echo "check-page.sh: doc/steps.html is what the traces make, refers to nothing outside it, and steps as they say"
