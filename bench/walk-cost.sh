#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the walk, remove_zeros, against std::erase(list, 0) with Google
# Benchmark (bench/walk_cost.cpp), prints its table with the complexity fits,
# keeps its JSON as OUT_DIR/walk-cost.json and draws OUT_DIR/walk-cost.svg.
# Further options go to the benchmark, e.g. --benchmark_min_time=0.01 for a
# quick run whose figures mean little.
# Usage: bench/walk-cost.sh [OUT_DIR [BENCHMARK_OPTION...]]   (default: doc)
set -euo pipefail
# A directory given is the caller's; the default is in the source tree.
out=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../doc}")
cd "$(dirname "${BASH_SOURCE[0]}")/.."
shift $(($# > 0 ? 1 : 0))
# A build of its own each time, gone afterwards, so that nothing cached from
# an earlier configuration is measured.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build

for tool in cmake gnuplot jq; do
    command -v "$tool" >/dev/null || { echo "walk-cost.sh: needs $tool" >&2; exit 1; }
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DREMOVE_ZEROS_BENCHMARKS=ON >/dev/null
cmake --build "$build" --config Release --target remove-zeros-walk-cost >/dev/null

mkdir -p "$out"
json=$out/walk-cost.json
# 0.3 s a case keeps the whole run near a minute; a later option wins.
# Google Benchmark 1.7.1 crashes fitting a family whose every case failed,
# so its status is checked as well as the cases it marks.
status=0
"$build/bench/remove-zeros-walk-cost" --benchmark_min_time=0.3 \
    --benchmark_out="$json" --benchmark_out_format=json "$@" || status=$?
((status == 0)) || { echo "walk-cost.sh: the benchmark failed with status $status" >&2; exit 1; }

# The benchmark marks a case whose lists came out wrong, and goes on.
jq -e '[.benchmarks[] | select(.error_occurred)] | length == 0' "$json" >/dev/null ||
    { echo "walk-cost.sh: a case came out wrong: $(jq -r '[.benchmarks[] | select(.error_occurred) | .name] | join(", ")' "$json")" >&2; exit 1; }

# One block of "n microseconds" lines for each family, in the order run,
# headed by the family's name; gnuplot takes the blocks by index.
data=$scratch/walk-cost.dat
jq -r '
    {ns: 0.001, us: 1, ms: 1000, s: 1000000} as $to_us
    | .benchmarks | map(select(.run_type == "iteration")) | group_by(.family_index)[]
    | (.[0].run_name | sub("/[0-9]+$"; "")),
      (.[] | "\(.run_name | capture("/(?<n>[0-9]+)$").n) \(.cpu_time * $to_us[.time_unit])"),
      "", ""
' "$json" >"$data"
mapfile -t families < <(jq -r '.benchmarks | map(select(.run_type == "iteration"))
    | group_by(.family_index)[] | .[0].run_name | sub("/[0-9]+$"; "")' "$json")
((${#families[@]} > 0)) || { echo "walk-cost.sh: the benchmark ran no case" >&2; exit 1; }

# The reference slopes run below the lowest point at the smallest n and above
# the highest at the largest, so that they cross no curve.
read -r n_low t_low n_high t_high < <(jq -r '
    {ns: 0.001, us: 1, ms: 1000, s: 1000000} as $to_us
    | [.benchmarks[] | select(.run_type == "iteration")
       | {n: (.run_name | capture("/(?<n>[0-9]+)$").n | tonumber), t: (.cpu_time * $to_us[.time_unit])}]
    | (map(.n) | min) as $low | (map(.n) | max) as $high
    | "\($low) \(map(select(.n == $low).t) | min) \($high) \(map(select(.n == $high).t) | max)"
' "$json")

# The legend in groups: the line's dash tells the function, its colour the
# share of zeros, so each curve's entry is one of each group, not its own.
colours=("#1b9e77" "#d95f02" "#7570b3" "#e7298a" "#66a61e" "#e6ab02")
declare -A colour_of=()
shares=()
plots=()
for i in "${!families[@]}"; do
    family=${families[$i]}
    function=${family%%/*}
    share=${family##*zeros:}
    if [[ -z "${colour_of[$share]:-}" ]]; then
        colour_of[$share]=${colours[${#colour_of[@]} % ${#colours[@]}]}
        shares+=("$share")
    fi
    dash=1
    [[ "$function" == remove_zeros ]] || dash=2
    plots+=("'$data' index $i using 1:2 with linespoints lw 2 pt 7 ps 0.6 dt $dash lc rgb '${colour_of[$share]}' notitle")
done
plots+=("keyentry with lines lw 2 dt 1 lc rgb '#000000' title 'remove_zeros'")
plots+=("keyentry with lines lw 2 dt 2 lc rgb '#000000' title 'std::erase'")
for share in "${shares[@]}"; do
    plots+=("keyentry with linespoints lw 2 pt 7 ps 0.6 lc rgb '${colour_of[$share]}' title '$share zeros'")
done
plots+=("$t_low / 2 * (x / $n_low) with lines lw 1 dt 3 lc rgb '#555555' title 'slope of n'")
plots+=("$t_high * 2 * (x / $n_high)**2 with lines lw 1 dt 4 lc rgb '#000000' title 'slope of n²'")

# The machine and the day go under the plot, as its caption.
machine=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
date=$(jq -r '.context.date[0:10]' "$json")
{
    printf 'set terminal svg size 960,540 dynamic noenhanced font "sans,13" background "white"\n'
    printf 'set encoding utf8\n'
    printf "set output '%s'\n" "$out/walk-cost.svg"
    printf "set title 'Time per call, remove_zeros against std::erase'\n"
    printf 'set bmargin 5\n'
    printf "set label 'Measured on %s, %s, with Google Benchmark.' at screen 0.01, screen 0.03 left\n" \
        "${machine:-an unknown CPU}" "$date"
    printf 'set logscale x 2\n'
    printf 'set logscale y 10\n'
    printf 'set format y "%%g"\n'
    printf "set xlabel 'n, elements in the list'\n"
    printf "set ylabel 'CPU time per call (µs)'\n"
    printf 'set grid\n'
    printf 'set key outside right top\n'
    printf 'set xrange [%s:%s]\n' "$n_low" "$n_high"
    printf 'plot %s\n' "$(IFS=,; echo "${plots[*]}")"
} | gnuplot
echo "walk-cost.sh: drew $out/walk-cost.svg from $json"
