#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures what one run of remove-zeros costs, against two floors that write
# the same bytes from a static executable (bench/build-floors.sh): one write(2)
# (bench/floors/startup_floor.c), the least any program can do, and one std::cout
# insertion (bench/floors/startup_floor_cout.cpp), the least a program that writes
# with std::cout can do. Every program runs in an empty environment (env -i):
# glibc's start-up walks every variable, so the caller's would move the counts.
#
# The first table is the same on every run with the same executables on the
# same machine (bench/count-instructions.sh says how):
#   instructions  user-space instructions of one whole run, counted by callgrind
#   vs ... floor  that count over each floor's (a floor's own is 1.00×)
#   size          the executable's size on disk
# The second depends on the machine and how busy it is:
#   wall          mean wall time of a run, from hyperfine (-N, after a warm-up)
#   vs ... floor  that mean over each floor's, from the same hyperfine run: a
#                 load that lasts the run slows both, so the ratio holds where
#                 the time does not
#   peak RSS      maximum resident set size, from /usr/bin/time (median of 5)
#
# It builds the default and the dynamic program in WORK_DIR, or measures the
# ones in two build directories of the README's Run command given with --use
# (the second configured with -DREMOVE_ZEROS_STATIC=OFF). That the default
# build is what doc/building.md promises is .ci/steps/check-default-build.sh's to judge.
# Usage: bench/startup.sh [--use DEFAULT_BUILD DYNAMIC_BUILD] [WORK_DIR]
#        (WORK_DIR defaults to out/bench)
set -euo pipefail
usage="usage: $0 [--use DEFAULT_BUILD DYNAMIC_BUILD] [WORK_DIR]"
builds=()
if [[ "${1:-}" == --use ]]; then
    (($# >= 3)) || { echo "$usage" >&2; exit 2; }
    builds=("$(realpath "$2")" "$(realpath "$3")")
    shift 3
fi
(($# <= 1)) || { echo "$usage" >&2; exit 2; }
# A directory given is the caller's; the default is in the source tree.
work=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../out/bench}")
cd "$(dirname "${BASH_SOURCE[0]}")/.."
fail() {
    echo "startup.sh: $*" >&2
    exit 1
}

for tool in cmake cc valgrind /usr/bin/time hyperfine jq; do
    command -v "$tool" >/dev/null || fail "needs $tool"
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
# The std::cout floor starts the C++ runtime of the program's own compiler.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "${builds[0]}/CMakeCache.txt")
[[ -n "$compiler" ]] || fail "${builds[0]}/CMakeCache.txt names no C++ compiler"
bench/build-floors.sh "$work/floors" "$compiler"
cout_floor=$work/floors/floor-cout
write_floor=$work/floors/floor-write

labels=("default (static)" "dynamic (-DREMOVE_ZEROS_STATIC=OFF)"
    "std::cout floor (bench/floors/startup_floor_cout.cpp)" "write(2) floor (bench/floors/startup_floor.c)")
programs=("$default" "$dynamic" "$cout_floor" "$write_floor")
.ci/check-output.sh "$default"
.ci/check-output.sh "$dynamic"

mapfile -t counts < <(bench/count-instructions.sh "$work" "${programs[@]}" || echo failed)
[[ "${#counts[@]} ${counts[*]}" =~ ^4( [1-9][0-9]*){4}$ ]] ||
    fail "bench/count-instructions.sh gave no count for each program"
# The C++ runtime's start-up costs thousands; counts without it are not of these programs.
((counts[2] > counts[3])) ||
    fail "the std::cout floor counts ${counts[2]} instructions, the write(2) floor ${counts[3]}: callgrind is not counting them"

# In hundredths, rounded; an integer, whatever awk the system has.
ratio() { # COUNT FLOOR
    local hundredths=$(((200 * $1 / $2 + 1) / 2))
    printf '%d.%02d×' $((hundredths / 100)) $((hundredths % 100))
}

echo "Instructions of one run in an empty environment, and the executable's size:"
echo
printf '| program | instructions | vs write(2) floor | vs std::cout floor | size |\n'
printf '|---|---|---|---|---|\n'
for i in "${!programs[@]}"; do
    size=$(stat -c %s "${programs[i]}")
    printf '| %s | %d | %s | %s | %d KiB |\n' "${labels[i]}" "${counts[i]}" \
        "$(ratio "${counts[i]}" "${counts[3]}")" "$(ratio "${counts[i]}" "${counts[2]}")" \
        $(((size + 512) / 1024))
done
echo
echo "Each count is callgrind's, of a copy of the program at a path of 200 characters: it moves by a" \
    "few dozen instructions with the length of the path, and valgrind adds a few variables to the" \
    "empty environment."

# All four side by side, so that a busy machine slows them alike.
rm -f "$work/wall.json"
env -i "$(command -v hyperfine)" -N --warmup 100 --runs 1000 --style none \
    --export-json "$work/wall.json" "${programs[@]}" >"$work/hyperfine.stdout"
[[ -s "$work/wall.json" ]] || fail "hyperfine wrote no $work/wall.json"
peak_rss_kib() { # PROGRAM
    local i kib=()
    for i in 1 2 3 4 5; do
        rm -f "$work/time.txt"
        env -i /usr/bin/time -f %M -o "$work/time.txt" "$1" >"$work/time.stdout"
        kib+=("$(cat "$work/time.txt" 2>/dev/null || true)")
        [[ "${kib[-1]}" =~ ^[1-9][0-9]*$ ]] || fail "/usr/bin/time gave no peak RSS for $1"
    done
    printf '%s\n' "${kib[@]}" | sort -n | sed -n 3p
}

# Every mean before the table, since each ratio needs the floors'.
walls=()
for program in "${programs[@]}"; do
    walls+=("$(jq -r --arg command "$program" '[.results[]? | select(.command == $command) | .mean]
        | if length == 1 and (.[0] | type) == "number" and .[0] > 0 then .[0] else empty end' \
        "$work/wall.json" || true)")
    [[ "${walls[-1]}" =~ ^[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?$ ]] ||
        fail "jq read no mean time for $program from hyperfine's $work/wall.json"
done

echo
echo "Depending on the machine and how busy it is (wall: the mean of 1000 runs, over each floor's" \
    "from the same hyperfine run; peak RSS: the median of 5):"
echo
printf '| program | wall | vs write(2) floor | vs std::cout floor | peak RSS |\n'
printf '|---|---|---|---|---|\n'
# awk makes the ratios: a row without all its figures is not this table's.
figures='^\| .+ \| [0-9]+ µs \| [0-9]+\.[0-9]{2}× \| [0-9]+\.[0-9]{2}× \| [0-9]+\.[0-9]{2} MiB \|$'
for i in "${!programs[@]}"; do
    rss=$(peak_rss_kib "${programs[i]}")
    [[ "$rss" =~ ^[1-9][0-9]*$ ]] || fail "/usr/bin/time gave no peak RSS for ${programs[i]}"
    row=$(awk -v label="${labels[i]}" -v wall="${walls[i]}" -v write_floor="${walls[3]}" \
        -v cout_floor="${walls[2]}" -v rss="$rss" 'BEGIN {
        printf "| %s | %.0f µs | %.2f× | %.2f× | %.2f MiB |\n", label, wall * 1e6,
            wall / write_floor, wall / cout_floor, rss / 1024
    }' || true)
    [[ "$row" =~ $figures ]] || fail "awk made no row of figures for ${programs[i]}"
    echo "$row"
done
