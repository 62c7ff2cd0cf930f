#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the two floors that a run of remove-zeros is measured against
# (bench/floors, a CMake project of its own), each a static executable that
# writes the program's bytes and nothing else, and checks that each writes
# exactly those bytes:
#   WORK_DIR/floor-write  one write(2), in C
#   WORK_DIR/floor-cout   one std::cout insertion, built with CXX (default:
#                         CMake's choice): give the compiler of the build
#                         measured, whose C++ runtime it starts
# Usage: bench/build-floors.sh WORK_DIR [CXX]
set -euo pipefail
(($# >= 1 && $# <= 2)) || { echo "usage: $0 WORK_DIR [CXX]" >&2; exit 2; }
work=$(realpath -m "$1")
cd "$(dirname "${BASH_SOURCE[0]}")/.."

compiler=()
[[ -z "${2:-}" ]] || compiler=(-DCMAKE_CXX_COMPILER="$2")
# Fresh, so that a compiler given now is the one used. What CMake and the
# compiler say is shown where they fail.
mkdir -p "$work"
cmake --fresh -S bench/floors -B "$work" "${compiler[@]}" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }

.ci/check-output.sh "$work/floor-write"
.ci/check-output.sh "$work/floor-cout"
