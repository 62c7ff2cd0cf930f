#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures what one run of remove-zeros costs, against the floor of a static C
# program that writes the same bytes with one write(2):
#   instructions  user-space instructions of a whole run, counted by callgrind
#                 (within a few instructions of the same count on every run)
#   wall          mean wall time of a run, from hyperfine (-N, after a warm-up)
#   peak RSS      maximum resident set size, from /usr/bin/time (median of 5)
#   size          the executable's size on disk
# The binaries run in the caller's environment, as a user's would. glibc's
# start-up walks every variable, so all counts grow with it and the ratios
# move; the last line says how large the environment was.
#
# With --check it also fails, judging no time, unless the default build is
# what the README promises: the same executable as an explicit Release build,
# static wherever this toolchain can link a static C++ program, and then
# within 3 times the floor's instructions.
# Usage: bench/startup.sh [--check] [WORK_DIR]   (default: out/bench)
set -euo pipefail
check=false
if [[ "${1:-}" == --check ]]; then
    check=true
    shift
fi
# A directory given is the caller's; the default is in the source tree.
work=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../out/bench}")
cd "$(dirname "${BASH_SOURCE[0]}")/.."

for tool in cmake cc valgrind /usr/bin/time hyperfine jq; do
    command -v "$tool" >/dev/null || { echo "startup.sh: needs $tool" >&2; exit 1; }
done

build() { # DIR [CMAKE_OPTION...]
    local dir=$1
    shift
    # Fresh, so that what the defaults are now is measured, not a cached choice.
    cmake --fresh -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" --config Release >/dev/null
}

build "$work/default"
build "$work/dynamic" -DREMOVE_ZEROS_STATIC=OFF
cc -O2 -static -o "$work/floor" bench/startup_floor.c

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

peak_rss_kib() {
    local i
    for i in 1 2 3 4 5; do
        /usr/bin/time -f %M "$1" 2>&1 >/dev/null
    done | sort -n | sed -n 3p
}

floor_instructions=$(instructions "$work/floor")

# All three side by side, so that a busy machine slows them alike.
hyperfine -N --warmup 100 --runs 1000 --style none --export-json "$work/wall.json" \
    "$work/default/remove-zeros" "$work/dynamic/remove-zeros" "$work/floor" >/dev/null
wall_seconds() { # BINARY
    jq -r --arg command "$1" '.results[] | select(.command == $command) | .mean' "$work/wall.json"
}

printf '| build | instructions | vs floor | wall | peak RSS | size |\n'
printf '|---|---|---|---|---|---|\n'
row() { # LABEL BINARY
    local label=$1 binary=$2
    .ci/check-output.sh "$binary"
    local count wall rss size
    count=$(instructions "$binary")
    wall=$(wall_seconds "$binary")
    rss=$(peak_rss_kib "$binary")
    size=$(stat -c %s "$binary")
    awk -v label="$label" -v count="$count" -v floor="$floor_instructions" -v wall="$wall" -v rss="$rss" -v size="$size" 'BEGIN {
        printf "| %s | %d | %.2f× | %.0f µs | %.2f MiB | %.0f KiB |\n", label, count, count / floor, wall * 1e6, rss / 1024, size / 1024
    }'
}
row "default (static)" "$work/default/remove-zeros"
row "dynamic (-DREMOVE_ZEROS_STATIC=OFF)" "$work/dynamic/remove-zeros"
row "floor (bench/startup_floor.c)" "$work/floor"
awk -v program="$(wall_seconds "$work/default/remove-zeros")" -v floor="$(wall_seconds "$work/floor")" 'BEGIN {
    printf "\nwall time, default program against the floor: %.2f×\n", program / floor
}'
printf '\nMeasured with %d environment variables (%d bytes).\n' "$(env | wc -l)" "$(env | wc -c)"

$check || exit 0
fail() {
    echo "startup.sh: $*" >&2
    exit 1
}
default=$work/default/remove-zeros
build "$work/release" -DCMAKE_BUILD_TYPE=Release -DREMOVE_ZEROS_STATIC=ON
cmp -s "$default" "$work/release/remove-zeros" ||
    fail "the default build differs from -DCMAKE_BUILD_TYPE=Release -DREMOVE_ZEROS_STATIC=ON"
# Asked of the compiler itself: the project's own test link is what is being checked.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$work/default/CMakeCache.txt")
if printf '#include <iostream>\nint main() { std::cout << 1; }\n' |
    "$compiler" -static -x c++ -o "$work/static-probe" - 2>/dev/null; then
    headers=$(readelf -l "$default")
    [[ "$headers" != *INTERP* ]] || fail "$compiler links a static C++ program, but the default build is dynamic"
    ratio=$(awk -v count="$(instructions "$default")" -v floor="$floor_instructions" 'BEGIN { printf "%.2f", count / floor }')
    awk -v ratio="$ratio" 'BEGIN { exit !(ratio <= 3) }' ||
        fail "the default build starts with ${ratio}× the floor's instructions, above 3×"
fi
echo "startup.sh: the default build is the static Release build it should be"
