#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the walks' tracer (.ci/docs/tracer, a CMake project of its own, with the
# wrong walks that .ci/wrong-walks/plant-wrong-walks.sh plants) and prints what it saw of
# a walk on the built-in list: the README's step table as Markdown (--table,
# the default), the moves of each erase and their sum (--moves), or the
# picture of each look as SVG (--svg). The walk is remove_zeros, or with
# --walk SLUG that wrong walk, and --plain WORDS what the plain program did
# with it. Nothing but the tracer's output goes to standard output.
# Usage: .ci/docs/step-table.sh [--table|--moves|--svg] [--walk SLUG [--plain WORDS]] [BUILD_DIR]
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
build=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../../out/step-table}")
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

# Configured once; built again only where what it is built from changed. Its
# output is shown only where it fails.
mkdir -p "$build"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S .ci/docs/tracer -B "$build" >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
fi
cmake --build "$build" >"$build/build.log" 2>&1 || { cat "$build/build.log" >&2; exit 1; }
"$build/step-table" "${arguments[@]}"
