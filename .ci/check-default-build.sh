#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails unless the README's build, made without options, is what
# doc/building.md's options promise: the same executable as an explicit
# static Release build; static, wherever this toolchain links a static C++
# program; and then starting within 3 times the instructions of the floor, a
# static C program that only writes the same bytes (bench/startup_floor.c).
# Every test passes on a build that has lost its defaults, so nothing else
# sees that.
# Usage: .ci/check-default-build.sh BUILD_DIR [WORK_DIR]
#        (BUILD_DIR from .ci/make-readme-build.sh; WORK_DIR defaults to out/default-build)
set -euo pipefail
(($# >= 1)) || { echo "usage: $0 BUILD_DIR [WORK_DIR]" >&2; exit 2; }
default=$(realpath "$1")/remove-zeros
work=$(realpath -m "${2:-$(dirname "${BASH_SOURCE[0]}")/../out/default-build}")
cd "$(dirname "${BASH_SOURCE[0]}")/.."
fail() {
    echo "check-default-build.sh: $*" >&2
    exit 1
}
[[ -x "$default" ]] || fail "$1 holds no remove-zeros"

# Fresh, so that the explicit choices are compared, not a cached one.
cmake --fresh -S . -B "$work/release" -DCMAKE_BUILD_TYPE=Release -DREMOVE_ZEROS_STATIC=ON >/dev/null
cmake --build "$work/release" --config Release >/dev/null
cmp -s "$default" "$work/release/remove-zeros" ||
    fail "the default build differs from -DCMAKE_BUILD_TYPE=Release -DREMOVE_ZEROS_STATIC=ON"

# Asked of the compiler itself: the project's own test link is what is being checked.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$work/release/CMakeCache.txt")
if ! printf '#include <iostream>\nint main() { std::cout << 1; }\n' |
    "$compiler" -static -x c++ -o "$work/static-probe" - 2>/dev/null; then
    echo "check-default-build.sh: $compiler links no static C++ program, so the default build is rightly dynamic"
    exit 0
fi
[[ "$(readelf -l "$default")" != *INTERP* ]] || fail "$compiler links a static C++ program, but the default build is dynamic"

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
cc -O2 -static -o "$work/floor" bench/startup_floor.c
ratio=$(awk -v count="$(instructions "$default")" -v floor="$(instructions "$work/floor")" \
    'BEGIN { printf "%.2f", count / floor }')
awk -v ratio="$ratio" 'BEGIN { exit !(ratio <= 3) }' ||
    fail "the default build starts with ${ratio}× the floor's instructions, above 3×"
echo "check-default-build.sh: the default build is the static Release build, starting with ${ratio}× the floor's instructions"
