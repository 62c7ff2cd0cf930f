#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What every run of .ci/run prints at its end, passed or not, from CTest's
# JUnit report of the steps: each step's time and how it ended where it did
# not pass; then the last lines of each step that failed, from its log; then
# the verdict, last, so that the end of a failed run's log says why.
# Usage: .ci/summary.sh JUNIT_FILE LOG_DIR SECONDS STATUS
set -euo pipefail
(($# == 4)) || { echo "usage: $0 JUNIT_FILE LOG_DIR SECONDS STATUS" >&2; exit 2; }
junit=$1 logs=$2 seconds=$3 status=$4

if [[ ! -s "$junit" ]]; then
    printf '\n==== the run stopped before CTest reported its steps (at %d s)\n' "$seconds"
    exit 0
fi
# A line for each step: NAME<TAB>SECONDS<TAB>STATUS<TAB>WHY, from each
# <testcase name=".." time=".." status=".."> and its <failure message="..">.
steps=$(awk '
    function field(name,   found) {
        if (match($0, name "=\"[^\"]*\"")) return substr($0, RSTART + length(name) + 2, RLENGTH - length(name) - 3)
        return ""
    }
    /<testcase / { if (step != "") print step "\t" why; step = field("name") "\t" field("time") "\t" field("status"); why = "" }
    /<failure / { why = field("message") }
    END { if (step != "") print step "\t" why }
' "$junit")

printf '\n==== each step'\''s time\n'
failed=()
while IFS=$'\t' read -r name time ended why; do
    [[ -n "$name" ]] || continue
    case $ended in
    run) how="" ;;
    fail) how="  (failed${why:+: $why})" failed+=("$name") ;;
    *) how="  (not run)" ;;
    esac
    printf '%5.0f s  %s%s\n' "$time" "$name" "$how"
done <<<"$steps"

for name in "${failed[@]}"; do
    printf '\n==== %s failed; the last lines of %s:\n' "$name" "$logs/$name.log"
    tail -n 25 "$logs/$name.log" 2>/dev/null || echo "(no log)"
done
if ((${#failed[@]} > 0)); then
    printf '\n==== the steps that failed (the run took %d s):\n' "$seconds"
    printf '  %s\n' "${failed[@]}"
elif ((status == 0)); then
    printf '\n==== all checks passed (the run took %d s)\n' "$seconds"
else
    printf '\n==== the run ended with status %d, no step failed (at %d s)\n' "$status" "$seconds"
fi
