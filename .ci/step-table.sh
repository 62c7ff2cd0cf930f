#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the walk's tracer (.ci/step_table.cpp) with the project's warnings as
# errors, and prints what it saw of the real walk on the built-in list: the
# README's step table as Markdown (--table, the default), the moves of each
# erase and their sum (--moves), or the picture of each erase as SVG (--svg).
# Nothing but the tracer's output goes to standard output.
# Usage: .ci/step-table.sh [--table|--moves|--svg] [BUILD_DIR]   (default: out/step-table)
set -euo pipefail
mode=--table
if [[ "${1:-}" == --* ]]; then
    mode=$1
    shift
fi
case "$mode" in
--table | --moves | --svg) ;;
*)
    echo "usage: $0 [--table|--moves|--svg] [BUILD_DIR]" >&2
    exit 2
    ;;
esac
# A directory given is the caller's; the default is in the source tree.
build=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../out/step-table}")
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The warning flags the project's targets use, from the one place that keeps
# them.
read -r -a warnings < <(cmake -P cmake/Warnings.cmake) || true
((${#warnings[@]} > 0)) || { echo "step-table.sh: cmake -P cmake/Warnings.cmake printed no flags" >&2; exit 1; }

mkdir -p "$build"
"${CXX:-c++}" -std=c++20 -O1 "${warnings[@]}" -Werror -I src -I tests -o "$build/step-table" .ci/step_table.cpp
"$build/step-table" "$mode"
