#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the manual page as man shows it (mandoc -T utf8, through col -bx)
# against the program in BUILD_DIR:
#   - mandoc finds nothing to warn about in doc/remove-zeros.1;
#   - each "$ COMMAND" of EXAMPLES, run with bash in an empty directory and
#     BUILD_DIR first on PATH, prints exactly the lines under it (standard
#     output and error together);
#   - the statuses EXIT STATUS lists are the statuses the examples show (those
#     that end in "echo $?"), no more and no fewer;
#   - the message EXIT STATUS quotes is a line the full-disk example prints.
# Usage: .ci/docs/check-manual.sh BUILD_DIR [WORK_DIR]   (default WORK_DIR: a temporary one)
set -euo pipefail
(($# == 1 || $# == 2)) || { echo "usage: $0 BUILD_DIR [WORK_DIR]" >&2; exit 2; }
build=$(realpath "$1")
[[ -x "$build/remove-zeros" ]] || { echo "check-manual.sh: no program at $build/remove-zeros" >&2; exit 2; }
if (($# == 2)); then
    work=$(realpath -m "$2")
    rm -rf "$work/examples"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
page=doc/remove-zeros.1

mandoc -T lint -W warning "$page"
rendered=$(mandoc -T utf8 "$page" | col -bx)

# A section's lines, from under its heading to the next heading.
section() { awk -v name="$1" '$0 == name { on = 1; next } on && /^[^ ]/ { exit } on' <<<"$rendered"; }
status_section=$(section "EXIT STATUS")
examples_section=$(section EXAMPLES)

# Each example into examples/N.command and examples/N.expected: the lines
# under its "$ " line, less the example's indent, up to the next text at a
# smaller indent or the next "$ " line, blank lines at its end left out.
mkdir -p "$work/examples"
awk -v dir="$work/examples" '
    function flush(   i) {
        if (!open) return
        open = 0
        while (count > 0 && lines[count] == "") count--
        printf "%s\n", command > (dir "/" n ".command")
        printf "" > (dir "/" n ".expected")
        for (i = 1; i <= count; i++) print lines[i] > (dir "/" n ".expected")
        close(dir "/" n ".command"); close(dir "/" n ".expected")
    }
    match($0, /^ *\$ /) {
        flush()
        n++; open = 1; count = 0; indent = RLENGTH - 2
        command = substr($0, RLENGTH + 1)
        next
    }
    open && /^ *$/ { lines[++count] = ""; next }
    open {
        match($0, /^ */)
        if (RLENGTH < indent) flush()
        else { lines[++count] = substr($0, indent + 1); next }
    }
    # Text set in further than the prose, under no "$ " line: shown, not run.
    NF { match($0, /^ */); if (prose == "") prose = RLENGTH; if (RLENGTH > prose) print > (dir "/stray") }
    END { flush() }
' <<<"$examples_section"

if [[ -s "$work/examples/stray" ]]; then
    echo "check-manual.sh: EXAMPLES shows these lines under no \"\$ COMMAND\":" >&2
    cat "$work/examples/stray" >&2
    exit 1
fi
mapfile -t commands < <(find "$work/examples" -name '*.command' | sort -V)
((${#commands[@]} > 0)) || { echo "check-manual.sh: $page shows no example (\"\$ COMMAND\" in EXAMPLES)" >&2; exit 1; }

failed=false
shown_statuses=() full_disk=""
mkdir -p "$work/examples/run"
for file in "${commands[@]}"; do
    command=$(<"$file")
    expected=${file%.command}.expected
    actual=${file%.command}.actual
    (cd "$work/examples/run" && PATH="$build:$PATH" bash -c "$command" >"$actual" 2>&1) || true
    if ! diff -u --label "$command (as the manual shows it)" --label "$command (as it runs)" \
        "$expected" "$actual" >&2; then
        echo "check-manual.sh: the example \"$command\" prints something else (above)" >&2
        failed=true
    fi
    if [[ "$command" == *'echo $?' ]]; then
        shown_statuses+=("$(tail -n 1 "$expected")")
    fi
    if [[ "$command" == *'/dev/full'* ]]; then
        full_disk=$expected
    fi
done

# The statuses, each the tag of a paragraph at the section's own indent.
listed=$(awk '
    { match($0, /^ */); lead = RLENGTH }
    NF && indent == "" { indent = lead }
    lead == indent && /^ *[0-9]+(  +|$)/ { print $1 }
' <<<"$status_section" | sort -u | paste -s -d ' ')
shown=$(printf '%s\n' "${shown_statuses[@]}" | sort -u | paste -s -d ' ')
if [[ -z "$listed" ]]; then
    echo "check-manual.sh: $page's EXIT STATUS lists no status" >&2
    failed=true
elif [[ "$listed" != "$shown" ]]; then
    echo "check-manual.sh: EXIT STATUS lists $listed, the examples show $shown" >&2
    failed=true
fi

quoted=$(grep -E '^ *remove-zeros: ' <<<"$status_section" | sed 's/^ *//' || true)
if [[ -z "$quoted" ]]; then
    echo "check-manual.sh: $page's EXIT STATUS quotes no message" >&2
    failed=true
elif [[ -z "$full_disk" ]]; then
    echo "check-manual.sh: $page has no example on a full device (/dev/full)" >&2
    failed=true
elif ! grep -q -x -F -e "$quoted" "$full_disk"; then
    echo "check-manual.sh: EXIT STATUS quotes \"$quoted\", which the full-disk example does not print" >&2
    failed=true
fi

if $failed; then
    exit 1
fi
echo "check-manual.sh: ${#commands[@]} examples print what $page shows; EXIT STATUS lists $listed, as they show"
