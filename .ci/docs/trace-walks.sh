#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Traces every walk on the built-in list, a line at a time, each into
# OUT_DIR/SLUG.json: remove-zeros, the program's own walk, and each walk that
# .ci/wrong-walks/plant-wrong-walks.sh plants. It builds the walker
# (.ci/docs/tracer, unoptimised, under libstdc++'s iterator checking) in
# OUT_DIR/build and runs it under gdb (tracer/trace.py), within a time
# limit. Every picture, table and page the docs draw of a walk is drawn from
# these traces (.ci/docs/walks/). Each trace is then checked against its
# walk's code (.ci/docs/walks/check-trace.mjs).
# WRONG_WALKS is what the harness left: the trace of a walk the library stops
# says what the plain program did there (SLUG/program.outcome), and a walk
# that runs to its end must leave the list the plain program left.
# With --twice, each walk is traced again with address randomisation on, and
# the two must be the same bytes.
# Usage: .ci/docs/trace-walks.sh [--twice] WRONG_WALKS OUT_DIR
set -euo pipefail
usage() { echo "usage: $0 [--twice] WRONG_WALKS OUT_DIR" >&2; exit 2; }
twice=false
if [[ "${1:-}" == --twice ]]; then
    twice=true
    shift
fi
(($# == 2)) || usage
wrong_walks=$(realpath "$1")
out=$(realpath -m "$2")
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
tracer=$PWD/.ci/docs/tracer

mkdir -p "$out/build"
rm -rf "$out"/*.json "$out/work"
mkdir -p "$out/work"
if [[ ! -f "$out/build/CMakeCache.txt" ]]; then
    cmake -S "$tracer" -B "$out/build" >"$out/work/configure.log" 2>&1 ||
        { cat "$out/work/configure.log" >&2; exit 1; }
fi
cmake --build "$out/build" >"$out/work/build.log" 2>&1 || { cat "$out/work/build.log" >&2; exit 1; }
walker=$out/build/walker

lists=$("$walker" --lists) || { echo "trace-walks.sh: the walker could not print its lists" >&2; exit 1; }
{ read -r -a start && read -r -a right; } <<<"$lists" || true
((${#start[@]} > 0 && ${#right[@]} > 0)) ||
    { echo "trace-walks.sh: the walker printed no built-in list and no list it must leave" >&2; exit 1; }
numbers() { printf '%s\n' "$@" | jq -s -c .; }
start_json=$(numbers "${start[@]}")
right_json=$(numbers "${right[@]}")

# What a walk is to the tracer: its function, the file its lines are numbered
# in, and each shown line's number there. remove_zeros stands in src/list.hpp,
# whose comment lines the docs leave out; each wrong walk in a file of its own.
describe() { # SLUG KIND NAME
    local function file code lines
    if [[ "$1" == remove-zeros ]]; then
        function="remove_zeros<(anonymous namespace)::Traced>"
        file=list.hpp
        code=$(.ci/walk-body.sh)
        local first last
        read -r first last < <(.ci/walk-body.sh --lines)
        lines=$(awk -v first="$first" -v last="$last" \
            'NR >= first && NR <= last && !/^[ \t]*\/\// { print NR }' src/list.hpp | jq -s -c .)
    else
        function="wrong_walks::${1//-/_}<(anonymous namespace)::Traced>"
        file=$1
        code=$(.ci/wrong-walks/plant-wrong-walks.sh --print-walk "$1")
        lines=$(awk '{ print NR }' <<<"$code" | jq -s -c .)
    fi
    local plain=null
    if [[ "$1" != remove-zeros ]]; then
        local outcome_file=$wrong_walks/$1/program.outcome
        [[ -s "$outcome_file" ]] || { echo "trace-walks.sh: $outcome_file is missing or empty" >&2; exit 1; }
        plain=$(tr -d '`' <"$outcome_file" | jq -R .)
    fi
    jq -n --arg slug "$1" --arg kind "$2" --arg name "$3" --arg function "$function" --arg file "$file" \
        --arg code "$code" --argjson lines "$lines" --argjson start "$start_json" --argjson right "$right_json" \
        --argjson plain "$plain" \
        '{slug: $slug, kind: $kind, name: $name, function: $function, file: $file,
          code: ($code | split("\n")), source_lines: $lines, start: $start, right: $right, plain: $plain}'
}

# One walk traced: gdb, its init files and debuginfod left out, within a time limit.
trace() { # WALK_JSON OUTPUT RANDOMIZE
    TRACE_WALK=$1 TRACE_OUTPUT=$2 TRACE_RANDOMIZE=$3 TRACE_WORK=$out/work timeout 120 \
        gdb -nx -nh -batch -iex 'set debuginfod enabled off' -x "$tracer/trace.py" "$walker" \
        </dev/null >"$out/work/$(basename "$2").gdb.log" 2>&1 ||
        { cat "$out/work/$(basename "$2").gdb.log" >&2; return 1; }
    # A gdb that ran nothing writes no trace, or one without a step.
    jq -e '.steps | length > 0' "$2" >/dev/null 2>&1 ||
        { cat "$out/work/$(basename "$2").gdb.log" >&2; echo "trace-walks.sh: gdb left no trace in $2" >&2; return 1; }
}

walks=$({ printf 'remove-zeros\twalk\tthe walk\n'; .ci/wrong-walks/plant-wrong-walks.sh --list; })
traced=0
while IFS=$'\t' read -r slug kind name; do
    describe "$slug" "$kind" "$name" >"$out/work/$slug.walk.json"
    trace "$out/work/$slug.walk.json" "$out/$slug.json" 0 ||
        { echo "trace-walks.sh: could not trace $slug" >&2; exit 1; }
    if $twice; then
        trace "$out/work/$slug.walk.json" "$out/work/$slug.randomized.json" 1 ||
            { echo "trace-walks.sh: could not trace $slug with address randomisation on" >&2; exit 1; }
        cmp -s "$out/$slug.json" "$out/work/$slug.randomized.json" || {
            echo "trace-walks.sh: $slug's trace differs with address randomisation on (- off, + on):" >&2
            diff -u "$out/$slug.json" "$out/work/$slug.randomized.json" >&2 || true
            exit 1
        }
    fi
    traced=$((traced + 1))
done <<<"$walks"
# Each step is one its line can do, read apart from the tracer.
node .ci/docs/walks/check-trace.mjs "$out"/*.json >"$out/work/check-trace.log" ||
    { cat "$out/work/check-trace.log" >&2; echo "trace-walks.sh: a trace is not what its walk's code does" >&2; exit 1; }
echo "trace-walks.sh: $traced walks traced into $out$($twice && echo ", each the same with address randomisation on")"
