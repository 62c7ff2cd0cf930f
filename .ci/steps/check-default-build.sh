#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails unless the README's build, made without options, is what
# doc/building.md's options promise: the same executable as an explicit
# static Release build; a static executable that is not position-independent
# (ELF type EXEC, no program interpreter), read from the file itself; and
# starting within 1.25 times the instructions of the floor of any program
# that writes with std::cout (bench/floors/startup_floor_cout.cpp), counted in an
# empty environment. Every test passes on a build that has lost its defaults,
# so nothing else sees that. It needs a compiler that links a static C++
# program, as every one CI uses does, and fails where it has none.
# Usage: .ci/steps/check-default-build.sh BUILD_DIR [WORK_DIR]
#        (BUILD_DIR from .ci/steps/make-readme-build.sh; WORK_DIR defaults to out/default-build)
set -euo pipefail
(($# >= 1)) || { echo "usage: $0 BUILD_DIR [WORK_DIR]" >&2; exit 2; }
default=$(realpath "$1")/remove-zeros
work=$(realpath -m "${2:-$(dirname "${BASH_SOURCE[0]}")/../../out/default-build}")
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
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

# The floors are static C++ programs of the same compiler, built apart from
# the project: where they do not link, the toolchain is why, rather than the
# project's own test link, which is what is being checked.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$work/release/CMakeCache.txt")
[[ -n "$compiler" ]] || fail "$work/release/CMakeCache.txt names no C++ compiler"
bench/build-floors.sh "$work/floors" "$compiler" 2>"$work/floors.log" ||
    fail "$compiler links no static C++ program, so there is no static default to check:" \
        "$(tail -c 2000 "$work/floors.log")"

# readelf in English, whatever the caller's locale; silent, it proves nothing.
elf_type=$(LC_ALL=C readelf -h "$default" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p') ||
    fail "readelf -h failed on $default"
[[ -n "$elf_type" ]] || fail "readelf -h printed no ELF type for $default"
headers=$(LC_ALL=C readelf -l -W "$default") || fail "readelf -l failed on $default"
[[ "$headers" == *"Program Headers:"* ]] || fail "readelf -l printed no program headers for $default"
if grep -q '^ *INTERP ' <<<"$headers"; then
    fail "the default build is dynamically linked: it names a program interpreter"
fi
[[ "$elf_type" == EXEC ]] ||
    fail "the default build is a static $elf_type, not EXEC: a position-independent one relocates itself at every start"

mapfile -t counts < <(bench/count-instructions.sh "$work" "$default" "$work/floors/floor-cout" \
    "$work/floors/floor-write" || echo failed)
[[ "${#counts[@]} ${counts[*]}" =~ ^3( [1-9][0-9]*){3}$ ]] ||
    fail "bench/count-instructions.sh gave no count for each program"
count=${counts[0]} cout_floor=${counts[1]} write_floor=${counts[2]}
# The C++ runtime's start-up costs thousands; counts without it are not of these programs.
((cout_floor > write_floor)) ||
    fail "the std::cout floor counts $cout_floor instructions, the write(2) floor $write_floor: callgrind is not counting them"
# In hundredths, rounded.
ratio() { # COUNT FLOOR
    local hundredths=$(((200 * $1 / $2 + 1) / 2))
    printf '%d.%02d' $((hundredths / 100)) $((hundredths % 100))
}
((4 * count <= 5 * cout_floor)) ||
    fail "the default build starts with $count instructions, $(ratio "$count" "$cout_floor")× the std::cout floor's $cout_floor, above 1.25×"
echo "check-default-build.sh: the default build is the static Release build, an EXEC with no interpreter;" \
    "in an empty environment it starts with $count instructions, $(ratio "$count" "$cout_floor")× the std::cout floor" \
    "and $(ratio "$count" "$write_floor")× the write(2) floor"
