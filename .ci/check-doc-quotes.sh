#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that what the docs quote is what it quotes:
#   - the walk in the README is the body of remove_zeros in src/list.hpp, less
#     its comments; Try it's broken line is the walk's erase, its result
#     dropped, and the line it replaces is the walk's own;
#   - the code in the README's "Where the walk is the right tool" is a line of
#     bench/walk_cost.cpp, which CI builds and runs;
#   - the README's step table is what the walk itself prints through a
#     tracing element (.ci/step_table.cpp, built here in BUILD_DIR);
#   - with --wrong-walks FILE, the table in doc/wrong-walks.md is the table
#     that .ci/plant-wrong-walks.sh printed into FILE, spacing inside cells aside;
#   - doc/development.md's check map names every script and preset .ci/run calls.
# Not a CTest test: a test of the docs would fail on every planted walk and
# hide which test of the walk saw it.
# Usage: .ci/check-doc-quotes.sh [--wrong-walks FILE] [BUILD_DIR]   (default: out/check-docs)
set -euo pipefail
wrong_walks=""
if [[ "${1:-}" == --wrong-walks ]]; then
    wrong_walks=$(realpath "$2")
    shift 2
fi
# A directory given is the caller's; the default is in the source tree.
build=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../out/check-docs}")
cd "$(dirname "${BASH_SOURCE[0]}")/.."

failed=false
# Compares what the docs quote with its source, showing the difference.
compare() { # WHAT QUOTED SOURCE
    if [[ "$2" != "$3" ]]; then
        echo "check-doc-quotes.sh: $1 differs from its source (- quoted, + source):" >&2
        diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") >&2 || true
        failed=true
    fi
}

# The Nth block (by default the first) of LANGUAGE under HEADING in a
# Markdown file.
block() { # FILE HEADING LANGUAGE [N]
    awk -v heading="$2" -v fence="\`\`\`$3" -v wanted="${4:-1}" '
        $0 == heading { in_section = 1; next }
        in_section && /^## / { exit }
        in_section && !in_block && $0 == fence { in_block = 1; count++; next }
        in_block && /^```$/ { if (count == wanted) exit; in_block = 0; next }
        in_block && count == wanted { print }
    ' "$1"
}

# The table that starts with the line HEADER in a Markdown file, cells trimmed.
table() { # FILE HEADER
    awk -v header="$2" '
        $0 == header { in_table = 1 }
        in_table && !/^\|/ { exit }
        in_table {
            gsub(/[ \t]*\|[ \t]*/, "|")
            gsub(/[ \t]+/, " ")
            print
        }
    ' "$1"
}

# The body of remove_zeros as the file has it, its comments left out and its
# indent taken off.
walk=$(awk '
    /^[^\/]*remove_zeros\(/ { found = 1 }
    found && /^\{$/ { in_body = 1; next }
    in_body && /^\}$/ { exit }
    in_body && !/^[ \t]*\/\// { sub(/^    /, ""); print }
' src/list.hpp)
[[ -n "$walk" ]] || { echo "check-doc-quotes.sh: found no remove_zeros in src/list.hpp" >&2; exit 1; }
compare "the walk in README.md" "$(block README.md '## Why the walk looks the way it does' cpp)" "$walk"

walk_erase=$(grep -m 1 'position = list.erase(position);' src/list.hpp)
compare "the broken line in README.md's Try it" "$(block README.md '## Try it' cpp)" \
    "${walk_erase/position = /}"
compare "the line README.md's Try it replaces" "$(block README.md '## Try it' cpp 2)" "$walk_erase"

# A whole line of the benchmark, its indent taken off; nothing where it has none.
right_tool=$(block README.md '## Where the walk is the right tool' cpp)
[[ -n "$right_tool" ]] || {
    echo "check-doc-quotes.sh: README.md's Where the walk is the right tool quotes no code" >&2
    failed=true
}
compare "the code in README.md's Where the walk is the right tool" "$right_tool" \
    "$(grep -m 1 -x -F -e "    $right_tool" bench/walk_cost.cpp | sed 's/^ *//' || true)"

# Built here, with the project's warnings as errors: nothing else uses it.
mkdir -p "$build"
tracer=$build/step-table
"${CXX:-c++}" -std=c++20 -O1 -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Werror \
    -I src -I tests -o "$tracer" .ci/step_table.cpp
header='| step | `position` | element there | the loop | the list after it |'
compare "the step table in README.md" "$(table README.md "$header")" \
    "$(table <("$tracer") "$header")"

if [[ -n "$wrong_walks" ]]; then
    header=$(head -n 1 "$wrong_walks")
    compare "the table in doc/wrong-walks.md" "$(table doc/wrong-walks.md "$header")" \
        "$(table "$wrong_walks" "$header")"
fi

# Every script and preset .ci/run calls as a step has its row in the check
# map; the two it uses itself, to read the README and to run the steps, none.
map=$(awk '/^## The check map$/ { in_map = 1; next } in_map && /^## / { exit } in_map && /^\|/' doc/development.md)
scripts=$(grep -oE '(\.ci|packaging|bench)/[a-z-]+\.sh' .ci/run | grep -vxE '\.ci/(print-readme-command|step)\.sh' |
    sort -u | xargs -n 1 basename)
presets=$(sed -n 's/^for preset in \(.*\); do$/\1/p' .ci/run)
for check in $scripts $presets; do
    grep -qE "(\`|/)$check\`" <<<"$map" ||
        { echo "check-doc-quotes.sh: doc/development.md's check map has no row for $check, which .ci/run calls" >&2; failed=true; }
done
# And the first thing each row names is something .ci/run calls, so that no
# row outlives its step.
while IFS= read -r first; do
    grep -qF -- "$first" .ci/run ||
        { echo "check-doc-quotes.sh: doc/development.md's check map has a row for $first, which .ci/run does not call" >&2; failed=true; }
done < <(awk -F'|' 'NR > 2 { if (match($2, /`[^`]+`/)) print substr($2, RSTART + 1, RLENGTH - 2) }' <<<"$map")

if $failed; then
    exit 1
fi
echo "check-doc-quotes.sh: the walk, the lines and the tables quoted are their sources'"
