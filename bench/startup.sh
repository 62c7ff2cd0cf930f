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
# It builds the default and the dynamic program in WORK_DIR, or measures the
# ones in two build directories of the README's Run command given with --use
# (the second configured with -DREMOVE_ZEROS_STATIC=OFF). That the default
# build is what doc/building.md promises is .ci/check-default-build.sh's to judge.
# Usage: bench/startup.sh [--use DEFAULT_BUILD DYNAMIC_BUILD] [WORK_DIR]   (default: out/bench)
set -euo pipefail
builds=()
if [[ "${1:-}" == --use ]]; then
    (($# >= 3)) || { echo "usage: $0 [--use DEFAULT_BUILD DYNAMIC_BUILD] [WORK_DIR]" >&2; exit 2; }
    builds=("$(realpath "$2")" "$(realpath "$3")")
    shift 3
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

if ((${#builds[@]} == 0)); then
    build "$work/default"
    build "$work/dynamic" -DREMOVE_ZEROS_STATIC=OFF
    builds=("$work/default" "$work/dynamic")
fi
default=${builds[0]}/remove-zeros
dynamic=${builds[1]}/remove-zeros
mkdir -p "$work"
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
    "$default" "$dynamic" "$work/floor" >/dev/null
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
row "default (static)" "$default"
row "dynamic (-DREMOVE_ZEROS_STATIC=OFF)" "$dynamic"
row "floor (bench/startup_floor.c)" "$work/floor"
awk -v program="$(wall_seconds "$default")" -v floor="$(wall_seconds "$work/floor")" 'BEGIN {
    printf "\nwall time, default program against the floor: %.2f×\n", program / floor
}'
printf '\nMeasured with %d environment variables (%d bytes).\n' "$(env | wc -l)" "$(env | wc -c)"

