#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the two floors that a run of remove-zeros is measured against, each a
# static executable that writes the program's bytes (tests/expected-output.txt)
# and nothing else:
#   WORK_DIR/floor-write  bench/startup_floor.c, one write(2), with cc
#   WORK_DIR/floor-cout   bench/startup_floor_cout.cpp, one std::cout
#                         insertion, with CXX (default c++): give the compiler
#                         of the build measured, whose C++ runtime it starts
# Both are linked with --gc-sections, as the program is on ELF, so that their
# sizes compare with its own; and checked to write exactly those bytes.
# Usage: bench/build-floors.sh WORK_DIR [CXX]
set -euo pipefail
(($# >= 1 && $# <= 2)) || { echo "usage: $0 WORK_DIR [CXX]" >&2; exit 2; }
work=$(realpath -m "$1")
cxx=${2:-c++}
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p "$work"

# The bytes as one string literal of \x escapes, exact whatever they are.
literal=$(od -A n -v -t x1 tests/expected-output.txt | tr -d ' \n' | sed 's/../\\x&/g')
[[ -n "$literal" ]] || { echo "build-floors.sh: tests/expected-output.txt gave no bytes" >&2; exit 1; }
read -r -a warnings < <(cmake -P cmake/Warnings.cmake) || true
((${#warnings[@]} > 0)) || { echo "build-floors.sh: cmake -P cmake/Warnings.cmake printed no warnings" >&2; exit 1; }

cc -std=c11 -O2 -static -Wl,--gc-sections "${warnings[@]}" "-DREMOVE_ZEROS_OUTPUT=\"$literal\"" \
    -o "$work/floor-write" bench/startup_floor.c
"$cxx" -std=c++20 -O2 -static -Wl,--gc-sections "${warnings[@]}" "-DREMOVE_ZEROS_OUTPUT=\"$literal\"" \
    -o "$work/floor-cout" bench/startup_floor_cout.cpp

.ci/check-output.sh "$work/floor-write"
.ci/check-output.sh "$work/floor-cout"
