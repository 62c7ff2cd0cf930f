#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the walk: the body of remove_zeros in src/list.hpp (or FILE), its
# comment lines left out and its indent taken off, as the README shows it.
# With --lines it prints instead the numbers of the body's first and last
# lines in FILE, comments included, for a script that puts another body there.
# Fails where FILE has no remove_zeros, or an empty one.
# Usage: .ci/walk-body.sh [--lines] [FILE]   (default: src/list.hpp)
set -euo pipefail
lines=false
if [[ "${1:-}" == --lines ]]; then
    lines=true
    shift
fi
(($# <= 1)) || { echo "usage: $0 [--lines] [FILE]" >&2; exit 2; }
file=${1:-$(dirname "${BASH_SOURCE[0]}")/../src/list.hpp}

# The body stands between the lines "{" and "}" that follow the function's
# name, at the file's margin.
found=$(awk -v lines="$lines" '
    /^[^\/]*[ >]remove_zeros\(/ { found = 1 }
    found && !body && /^\{$/ { body = 1; first = NR + 1; next }
    body && /^\}$/ { if (lines == "true") print first, NR - 1; exit }
    body && lines != "true" && !/^[ \t]*\/\// { sub(/^    /, ""); print }
' "$file")
[[ -n "$found" ]] || { echo "walk-body.sh: $file has no remove_zeros with a body" >&2; exit 1; }
printf '%s\n' "$found"
