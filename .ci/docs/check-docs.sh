#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs what the README and the pages in doc/ show, from a copy of what git
# tracks, and fails on anything that differs:
#   0. first, in a fresh clone of their own, each comparison below is shown to
#      fail on a planted difference: a region's, txm's, and each of
#      .ci/docs/block.sh's (its --canaries); where one passes, the check fails;
#   1. the pages keep the docs' rules (.ci/docs/blocks.mjs, which also counts
#      each page's txm tests): one-line comments, few of them; every code
#      block annotated for txm, produced by a region, or marked
#      "<!-- not run here: REASON -->" on the line before it, for a reason
#      that holds;
#   2. every markdown-magic region (<!-- docs OUTPUT command="..." -->) is
#      regenerated from its command (.ci/docs/regions.mjs), and a page that
#      changes fails, with the difference shown;
#   3. each page's blocks run through txm, one at a time and in order, in a
#      fresh clone of its own (.ci/docs/fresh-clone.sh), in the order a reader
#      meets the pages; txm must report as many tests, all passed, as the
#      page declares, and each block that names .ci/docs/block.sh must have
#      been read and checked there, as that script records.
# The commands see REMOVE_ZEROS_DOCS_WORK, an empty directory outside the tree,
# REMOVE_ZEROS_WRONG_WALKS, the directory .ci/wrong-walks/plant-wrong-walks.sh left
# (--wrong-walks), and REMOVE_ZEROS_TRACES, the one .ci/docs/trace-walks.sh
# left (--traces); without one, the name of a directory that is not there, so
# that a block reading it fails.
# With --page PAGE (repeatable) it checks those pages alone, in that order.
# With --update, which .ci/docs/update-docs.sh gives and CI never does, it
# rewrites in the working tree each page whose regions or outputs differ
# (.ci/docs/update-outputs.mjs), and fails only on what no rewrite mends.
# Usage: .ci/docs/check-docs.sh [--update] [--wrong-walks DIR] [--traces DIR] [--page PAGE]... [WORK_DIR]
#        (WORK_DIR defaults to out/check-docs)
set -euo pipefail
usage() { echo "usage: $0 [--update] [--wrong-walks DIR] [--traces DIR] [--page PAGE]... [WORK_DIR]" >&2; exit 2; }
sources=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

wrong_walks="" traces="" pages=() update=false
while (($# > 0)); do
    case $1 in
        --update) update=true; shift ;;
        --wrong-walks) (($# >= 2)) || usage; wrong_walks=$(realpath "$2"); shift 2 ;;
        --traces) (($# >= 2)) || usage; traces=$(realpath "$2"); shift 2 ;;
        --page) (($# >= 2)) || usage; pages+=("$2"); shift 2 ;;
        -*) usage ;;
        *) break ;;
    esac
done
(($# <= 1)) || usage
work=$(realpath -m "${1:-$sources/out/check-docs}")
if [[ -n "$wrong_walks" && ! -d "$wrong_walks" ]]; then
    echo "check-docs.sh: --wrong-walks $wrong_walks is not a directory" >&2
    exit 2
fi
if [[ -n "$traces" && ! -d "$traces" ]]; then
    echo "check-docs.sh: --traces $traces is not a directory" >&2
    exit 2
fi

tools=$sources/.ci
# The locked versions, which .ci/node-packages.sh installs.
"$tools/node-packages.sh" --require

# Only what this script makes is removed: the caller's directory may hold more.
tree=$work/tree pristine=$work/tracked
rm -rf "$tree" "$pristine" "$work/regions" "$work/canaries" "$work/docs-work" "$work/logs"
mkdir -p "$work/docs-work" "$work/logs"
"$tools/copy-tracked-files.sh" "$pristine"

# The pages in the order a reader meets them, then any other page.
if ((${#pages[@]} == 0)); then
    order=$(cd "$pristine" && node "$tools/docs/blocks.mjs" --reader-order)
    mapfile -t pages <<<"$order"
    [[ "${pages[0]}" == README.md ]] || { echo "check-docs.sh: no reader's order of the pages" >&2; exit 1; }
    tracked=$(git -C "$sources" ls-files 'doc/*.md')
    mapfile -t tracked_pages <<<"$tracked"
    for page in "${tracked_pages[@]}"; do
        [[ -z "$page" || " ${pages[*]} " == *" $page "* ]] || pages+=("$page")
    done
fi
for page in "${pages[@]}"; do
    [[ -f "$pristine/$page" ]] || { echo "check-docs.sh: $page is not a file git tracks" >&2; exit 1; }
done

if [[ -n "$wrong_walks" ]]; then
    export REMOVE_ZEROS_WRONG_WALKS=$wrong_walks
else
    export REMOVE_ZEROS_WRONG_WALKS=$work/wrong-walks-not-given
    echo "check-docs.sh: no --wrong-walks DIR; blocks that read REMOVE_ZEROS_WRONG_WALKS fail"
fi
if [[ -n "$traces" ]]; then
    export REMOVE_ZEROS_TRACES=$traces
else
    export REMOVE_ZEROS_TRACES=$work/traces-not-given
    echo "check-docs.sh: no --traces DIR; regions that read REMOVE_ZEROS_TRACES fail"
fi
# Builds in the trees, which stand at one path, share the compiler cache with
# each other, and with the caller's builds under the same base.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$work}
# txm's diffs stay readable in a log.
export NO_COLOR=1
# The pages show what a reader's shell prints, not a CI run's own settings:
# with REMOVE_ZEROS_CI_KEEP_GOING=1, say, a failed step no longer ends a run.
unset REMOVE_ZEROS_CI_KEEP_GOING

failed=false

# Whether PAGE, as committed, keeps the regions REGENERATED holds.
regions_kept() { # PAGE REGENERATED
    cmp -s "$1" "$2"
}

# 0. The canaries: a page whose region and output block each hold one byte
# more than their commands print, and block.sh's own.
canaries=$work/canaries
rm -rf "$canaries"
"$tools/docs/fresh-clone.sh" "$canaries"
printf '%s\n' '<!-- SPDX-License-Identifier: MIT -->' '<!-- docs OUTPUT command="echo a line" -->' 'a line~' \
    '<!-- /docs -->' '<!-- !test program bash -->' '<!-- !test in canary -->' '```sh' 'echo a line' '```' \
    '<!-- !test out canary -->' '```text' 'a line~' '```' >"$canaries/canary.md"
cp "$canaries/canary.md" "$work/canary.md"
(cd "$canaries" && node "$tools/docs/regions.mjs" canary.md >/dev/null) ||
    { echo "check-docs.sh: the canary page's region did not regenerate" >&2; exit 1; }
if regions_kept "$work/canary.md" "$canaries/canary.md"; then
    echo "check-docs.sh: a region one byte off what its command prints was kept: the regions' comparison sees nothing" >&2
    exit 1
fi
cp "$work/canary.md" "$canaries/canary.md"
if (cd "$canaries" && "$tools/node_modules/.bin/txm" --jobs 1 canary.md) >"$work/logs/canary.tap" 2>&1 ||
    ! grep -q -x 'not ok 1 canary: output mismatch' "$work/logs/canary.tap"; then
    cat "$work/logs/canary.tap" >&2
    echo "check-docs.sh: txm passed an output one byte off what its block prints, or failed otherwise (above)" >&2
    exit 1
fi
export REMOVE_ZEROS_DOCS_WORK=$work/docs-work/canaries
mkdir -p "$REMOVE_ZEROS_DOCS_WORK"
(cd "$canaries" && .ci/docs/block.sh --canaries) || exit 1
rm -rf "$canaries"

# 1. Every block accounted for, and each page's count of txm tests.
declare -A tests
received=$work/logs/received.tsv
counts=$(cd "$pristine" && node "$tools/docs/blocks.mjs" --received "$received" "${pages[@]}") || failed=true
[[ -f "$received" ]] || { echo "check-docs.sh: docs-blocks.mjs wrote no list of the blocks docs-block.sh checks" >&2; exit 1; }
run=0 regions=0 not_run=0
while IFS=$'\t' read -r page page_tests page_run page_regions page_not_run; do
    [[ -n "$page" ]] || continue
    tests[$page]=$page_tests
    ((run += page_run, regions += page_regions, not_run += page_not_run)) || true
done <<<"$counts"

# 2. The regions, regenerated in a tree of their own.
"$tools/docs/fresh-clone.sh" "$work/regions"
export REMOVE_ZEROS_DOCS_WORK=$work/docs-work/regions
mkdir -p "$REMOVE_ZEROS_DOCS_WORK"
echo "check-docs.sh: regenerating the regions"
regenerated=$(cd "$work/regions" && node "$tools/docs/regions.mjs" "${pages[@]}") || failed=true
if [[ "$regenerated" != "$regions" ]]; then
    echo "check-docs.sh: ${regenerated:-no} regions regenerated of the $regions the pages hold" >&2
    failed=true
fi
for page in "${pages[@]}"; do
    if regions_kept "$pristine/$page" "$work/regions/$page"; then
        continue
    elif $update; then
        cp "$work/regions/$page" "$sources/$page"
        echo "check-docs.sh: rewrote $page: its regions"
    else
        diff -u --label "$page (as committed)" --label "$page (regenerated)" \
            "$pristine/$page" "$work/regions/$page" >&2 || true
        echo "check-docs.sh: $page: a region differs from what its command prints (above);" \
            "bash .ci/docs/update-docs.sh rewrites it" >&2
        failed=true
    fi
done

# 3. Each page's blocks.
for page in "${pages[@]}"; do
    expected=${tests[$page]:-0}
    ((expected > 0)) || continue
    rm -rf "$tree"
    "$tools/docs/fresh-clone.sh" "$tree"
    export REMOVE_ZEROS_DOCS_WORK=$work/docs-work/${page//\//-}
    mkdir -p "$REMOVE_ZEROS_DOCS_WORK"
    log=$work/logs/${page//\//-}.tap
    echo "check-docs.sh: $page: $expected tests"
    started=$SECONDS status=0
    (cd "$tree" && "$tools/node_modules/.bin/txm" --jobs 1 "$page") >"$log" 2>&1 || status=$?
    # What txm says of a test that failed, and its summary.
    grep -v -E '^ok [0-9]+ ' "$log" | grep -v -x -E 'TAP version 13|1\.\.[0-9]+' || true
    plan=$(grep -c -x -E "1\.\.$expected" "$log" || true)
    passed=$(grep -c -E '^ok [0-9]+ ' "$log" || true)
    if ((status != 0 || plan != 1 || passed != expected)); then
        if $update && ((plan == 1)) && node "$tools/docs/update-outputs.mjs" "$log" "$sources/$page"; then
            echo "check-docs.sh: $page: rewrote the outputs above"
        else
            echo "check-docs.sh: $page: txm exited $status and passed $passed of the $expected tests the page" \
                "declares; where only an output differs, bash .ci/docs/update-docs.sh rewrites it" >&2
            failed=true
        fi
    fi
    # Each block that names docs-block.sh, as that script recorded it read
    # and checked it: one that stops early, having compared nothing, fails.
    named=$(awk -F '\t' -v page="$page" '$1 == page { print $2 "\t" $3 }' "$received" | sort)
    records=""
    [[ ! -f "$REMOVE_ZEROS_DOCS_WORK/received" ]] || records=$(sort "$REMOVE_ZEROS_DOCS_WORK/received")
    if [[ "$records" != "$named" ]]; then
        echo "check-docs.sh: $page: the blocks docs-block.sh checked are not those that name it" \
            "(< named, not checked as given; > checked, not named):" >&2
        diff <(printf '%s\n' "$named") <(printf '%s\n' "$records") >&2 || true
        failed=true
    fi
    echo "check-docs.sh: $page: $((SECONDS - started)) s"
done
rm -rf "$tree"

echo "check-docs.sh: $run blocks run, $not_run not runnable here; $regions regions regenerated"
if ((run == 0)); then
    echo "check-docs.sh: no block ran: a run that checks nothing" >&2
    failed=true
fi
if $failed; then
    exit 1
fi
echo "check-docs.sh: every block and region is what the pages show"
