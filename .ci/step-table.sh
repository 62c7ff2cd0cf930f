#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the walk's tracer (.ci/step_table.cpp) with the project's warnings as
# errors and libstdc++'s iterator checking, with the wrong walks that
# .ci/plant-wrong-walks.sh plants, and prints what it saw of a walk on the
# built-in list: the README's step table as Markdown (--table, the default),
# the moves of each erase and their sum (--moves), or the picture of each look
# as SVG (--svg). The walk is remove_zeros, or with --walk SLUG that wrong
# walk, and --plain WORDS what the plain program did with it. The tracer is
# built again only when what it is built from changed.
# Nothing but the tracer's output goes to standard output.
# Usage: .ci/step-table.sh [--table|--moves|--svg] [--walk SLUG [--plain WORDS]] [BUILD_DIR]
#        (BUILD_DIR defaults to out/step-table)
set -euo pipefail
usage() { echo "usage: $0 [--table|--moves|--svg] [--walk SLUG [--plain WORDS]] [BUILD_DIR]" >&2; exit 2; }
arguments=()
while (($# > 0)); do
    case $1 in
    --table | --moves | --svg) arguments+=("$1"); shift ;;
    --walk | --plain) (($# >= 2)) || usage; arguments+=("$1" "$2"); shift 2 ;;
    -*) usage ;;
    *) break ;;
    esac
done
(($# <= 1)) || usage
# A directory given is the caller's; the default is in the source tree.
build=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../out/step-table}")
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p "$build"

# The wrong walks as planted; the header is replaced only when it changed, so
# that an unchanged one does not make the tracer be built again.
.ci/plant-wrong-walks.sh --print-header >"$build/wrong_walks.hpp.new"
if cmp -s "$build/wrong_walks.hpp.new" "$build/wrong_walks.hpp"; then
    rm "$build/wrong_walks.hpp.new"
else
    mv "$build/wrong_walks.hpp.new" "$build/wrong_walks.hpp"
fi

# The warning flags the project's targets use, from the one place that keeps
# them; the iterator checking is what the tracer reads at a stop.
read -r -a warnings < <(cmake -P cmake/Warnings.cmake) || true
((${#warnings[@]} > 0)) || { echo "step-table.sh: cmake -P cmake/Warnings.cmake printed no flags" >&2; exit 1; }
flags=(-std=c++20 -O1 "${warnings[@]}" -Werror -D_GLIBCXX_DEBUG -D_GLIBCXX_DEBUG_PEDANTIC -I src -I tests -I "$build")
compiler=${CXX:-c++}
tracer=$build/step-table
built_with="$compiler ${flags[*]}"
stale=false
[[ -x "$tracer" && "$(cat "$tracer.flags" 2>/dev/null)" == "$built_with" ]] || stale=true
for input in .ci/step_table.cpp src/list.hpp tests/removal_cases.hpp "$build/wrong_walks.hpp"; do
    [[ "$input" -ot "$tracer" ]] || stale=true
done
if $stale; then
    "$compiler" "${flags[@]}" -o "$tracer" .ci/step_table.cpp
    printf '%s\n' "$built_with" >"$tracer.flags"
fi
"$tracer" "${arguments[@]}"
