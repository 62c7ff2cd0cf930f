#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Walks a reader's path: in a fresh clone (.ci/docs/fresh-clone.sh), the README's
# Run and Test commands, then the pages the README links, in the order it
# first links them, each block a reader types into a shell: a txm `in` or
# `check` block in an `sh` fence (.ci/docs/blocks.mjs --shell-blocks). All
# run in one clone and one shell process, so that what a block leaves (a build
# directory and how it was configured, the shell's directory, an exported
# variable) is there for the next, as it is for a reader. .ci/docs/check-docs.sh
# runs each page in a fresh clone of its own; this finds the blocks that work
# only there.
# Each block must end with the exit status its page shows (`<!-- !test exit
# N -->`, else 0). The path stops at the first that does not, naming its page,
# its line and both statuses, and showing its output; each block's output is
# kept in WORK_DIR/logs.
# Usage: .ci/docs/check-reader-path.sh [WORK_DIR]   (default: out/reader-path)
set -euo pipefail
(($# <= 1)) || { echo "usage: $0 [WORK_DIR]" >&2; exit 2; }
sources=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(realpath -m "${1:-$sources/out/reader-path}")
tools=$sources/.ci
die() {
    echo "check-reader-path.sh: $*" >&2
    exit 1
}

# The locked versions, which .ci/node-packages.sh installs.
"$tools/node-packages.sh" --require

# Only what this script makes is removed: the caller's directory may hold more.
tree=$work/tree blocks=$work/blocks logs=$work/logs
rm -rf "$tree" "$blocks" "$logs"
mkdir -p "$blocks" "$logs"
"$tools/docs/fresh-clone.sh" "$tree"
cd "$tree"

# The path: page, line, the exit status it shows, and the file of the block.
path_pages=() path_lines=() path_statuses=() path_files=()
for section in Run Test; do
    command=$(.ci/print-readme-command.sh "$section")
    [[ -n "$command" ]] || die "print-readme-command.sh printed no $section command"
    line=$(grep -n -m 1 -x -F -- "$command" README.md | cut -d : -f 1)
    [[ -n "$line" ]] || die "the README's $section command is not a line of README.md"
    printf '%s\n' "$command" >"$blocks/$section.sh"
    path_pages+=(README.md) path_lines+=("$line") path_statuses+=(0) path_files+=("$blocks/$section.sh")
done
order=$(node "$tools/docs/blocks.mjs" --reader-order) || die "docs-blocks.mjs gave no reader's order of the pages"
mapfile -t pages <<<"$order"
[[ "${pages[0]}" == README.md ]] || die "the reader's order does not start at README.md: ${pages[*]}"
((${#pages[@]} > 1)) || die "the README links no page"
listed=$(node "$tools/docs/blocks.mjs" --shell-blocks "$blocks" "${pages[@]:1}") ||
    die "docs-blocks.mjs could not list the pages' blocks"
while IFS=$'\t' read -r index page line status; do
    [[ -n "$index" ]] || continue
    [[ -s "$blocks/$index.sh" ]] || die "docs-blocks.mjs listed $page:$line but wrote no block"
    path_pages+=("$page") path_lines+=("$line") path_statuses+=("$status") path_files+=("$blocks/$index.sh")
done <<<"$listed"
((${#path_files[@]} > 2)) || die "the pages the README links show no block for a shell"

# Builds in the clone share the compiler cache with the caller's under the
# same base (.ci/run's), as check-docs.sh's trees do.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$work}
# The reader's shell has none of a CI run's own settings.
unset REMOVE_ZEROS_CI_KEEP_GOING BASH_ENV

# The reader's session, which the reader's shell reads as typed: for each
# block, a line that sources it, keeps its output and its exit status, and
# goes on only where the status is the one shown, saying so. Kept, it runs
# again by hand: bash <WORK_DIR/session.sh.
session=$work/session.sh
{
    printf 'cd %q\n' "$tree"
    for i in "${!path_files[@]}"; do
        # shellcheck disable=SC2016 # "$?" and "$(cat ...)" are the reader's shell's.
        printf 'source %q >%q 2>&1 </dev/null; echo "$?" >%q; [ "$(cat %q)" = %q ] && echo shown || exit\n' \
            "${path_files[i]}" "$logs/$((i + 1)).log" "$logs/$((i + 1)).status" "$logs/$((i + 1)).status" \
            "${path_statuses[i]}"
    done
} >"$session"

started=$SECONDS block_started=$SECONDS reported=0
while IFS= read -r said; do
    [[ "$said" == shown ]] || continue
    echo "check-reader-path.sh: ${path_pages[reported]}:${path_lines[reported]}: exit status ${path_statuses[reported]}, as shown ($((SECONDS - block_started)) s)"
    reported=$((reported + 1)) block_started=$SECONDS
done < <(bash <"$session")
# The statuses the session kept, not what it said, decide.
for i in "${!path_files[@]}"; do
    where="${path_pages[i]}:${path_lines[i]}" log=$logs/$((i + 1)).log status_file=$logs/$((i + 1)).status
    if [[ ! -s "$status_file" ]]; then
        [[ ! -f "$log" ]] || cat "$log" >&2
        die "$where: the reader's shell kept no exit status of this block: it ended in it, or before it"
    fi
    status=$(<"$status_file")
    if [[ "$status" != "${path_statuses[i]}" ]]; then
        cat "$log" >&2
        die "$where: the block ended with exit status $status, where the page shows ${path_statuses[i]}" \
            "(its output above; the blocks before it ran in the same shell)"
    fi
done
echo "check-reader-path.sh: the README's two commands and the $((${#pages[@]} - 1)) linked pages' $((${#path_files[@]} - 2)) blocks for a shell ran in one clone and one shell, as shown ($((SECONDS - started)) s)"
