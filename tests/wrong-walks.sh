#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Plants each classic wrong walk in turn into a scratch copy of src/list.hpp,
# runs the README's test command on it, and prints what happened as a table:
# what the plain program writes, how many tests fail and whether the two
# witnesses of a stale iterator (the checked walk and cppcheck) are among
# them, and what a Debug build of the program does. A wrong walk that passes
# the test command is tried on the checked presets too, where this host has
# them. Exits 1 if any wrong walk passes every check, or, where the standard
# library can check iterators, passes the checked walk or the Debug program.
# With --require-checking it also fails where the checked walk is skipped: for
# CI, on a host whose standard library is known to check iterators.
# Usage: tests/wrong-walks.sh [--require-checking] [WORK_DIR]   (default: out/wrong-walks)
set -euo pipefail
require_checking=false
if [[ "${1:-}" == --require-checking ]]; then
    require_checking=true
    shift
fi
# A directory given is the caller's; the default is in the source tree.
work=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../out/wrong-walks}")
cd "$(dirname "${BASH_SOURCE[0]}")/.."
test_command=$(tests/readme-command.sh Test)

names=()
bodies=()
plant() { # NAME, and the body of remove_zeros on standard input
    names+=("$1")
    bodies+=("$(cat)")
}

plant "erase's result dropped" <<'EOF'
    auto position = list.begin();
    while (position != list.end()) {
        if (*position == 0) {
            list.erase(position);
        } else {
            ++position;
        }
    }
EOF
plant "erase's result dropped, then ++ every time" <<'EOF'
    for (auto position = list.begin(); position != list.end(); ++position) {
        if (*position == 0) {
            list.erase(position);
        }
    }
EOF
plant "++ after the erase too" <<'EOF'
    for (auto position = list.begin(); position != list.end(); ++position) {
        if (*position == 0) {
            position = list.erase(position);
        }
    }
EOF
plant "erase inside a range-for" <<'EOF'
    for (const auto& value : list) {
        if (value == 0) {
            list.erase(list.begin() + (&value - list.data()));
        }
    }
EOF
plant "end() kept from before the loop" <<'EOF'
    auto position = list.begin();
    const auto end = list.end();
    while (position != end) {
        if (*position == 0) {
            position = list.erase(position);
        } else {
            ++position;
        }
    }
EOF
plant "backwards, erasing through base()" <<'EOF'
    for (auto position = list.rbegin(); position != list.rend(); ++position) {
        if (*position == 0) {
            list.erase(position.base());
        }
    }
EOF
plant "an index, advanced after the erase too" <<'EOF'
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (list[index] == 0) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
EOF
plant "erase(remove(...)) without its end" <<'EOF'
    list.erase(std::remove(list.begin(), list.end(), 0));
EOF
plant "remove(...) alone" <<'EOF'
    static_cast<void>(std::remove(list.begin(), list.end(), 0));
EOF

# The sources as git has them, once; each plant starts from this list.hpp.
tests/copy-sources.sh "$work/tree"
pristine=$(cat src/list.hpp)

# Writes list.hpp with BODY as the walk, and what the plants use included.
write_plant() { # BODY
    awk -v body="$1" '
        /^#include <cstdint>$/ { print "#include <algorithm>"; print "#include <cstddef>" }
        replacing && /^}$/ { print body; replacing = 0; planted = 1 }
        !replacing { print }
        /^template <.*> void remove_zeros\(/ { getline; print; replacing = 1 }
        END { exit !planted }
    ' <<<"$pristine" >"$work/tree/src/list.hpp" || { echo "wrong-walks.sh: found no remove_zeros to plant in" >&2; exit 1; }
}

expected=$(cat tests/expected-output.txt && printf x)
expected=${expected%x}

# What a program writes, in a few words.
outcome() { # PROGRAM
    local output status=0
    output=$(timeout 10 "$1" 2>/dev/null | tr -d '\0' && printf x) || status=$?
    output=${output%x}
    if ((status > 128)); then
        echo "crashes (SIG$(kill -l $((status - 128))))"
    elif ((status != 0)); then
        echo "exits with status $status"
    elif [[ "$output" == "$expected" ]]; then
        echo "right, by luck"
    else
        local last=${output%$'\n'}
        last=${last##*$'\n'}
        echo "leaves ${last#"${last%%[! ]*}"}"
    fi
}

# From CTest's output in LOG: "N of M" failed, and what became of one test.
failed_count() { # LOG
    sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\)/\1 of \2/p' "$1" | tail -n 1
}
verdict() { # LOG TEST
    awk -v test="$2" '
        /^The following tests FAILED:/ { list = "fails" }
        /^The following tests did not run:/ { list = "skipped" }
        list && $3 == test { found = list }
        END { print found ? found : "passes" }' "$1"
}

checked_presets=()
if [[ "$(uname -s)" == Linux && -d /usr/src/googletest ]]; then
    checked_presets=(debug-checked)
    command -v clang++-14 >/dev/null && checked_presets+=(libcxx-checked)
fi

# The Debug build, whose program carries the library's iterator checking.
debug_configure() { cmake -S "$work/tree" -B "$work/debug" -DCMAKE_BUILD_TYPE=Debug >/dev/null; }
debug_program() {
    cmake --build "$work/debug" --config Debug --target remove-zeros >/dev/null
    find "$work/debug" -name remove-zeros -type f -perm -u+x | head -n 1
}
debug_configure

printf '| wrong walk | the plain program | tests that fail | the checked walk | cppcheck | the Debug program |\n'
printf '|---|---|---|---|---|---|\n'
escaped=()
for i in "${!names[@]}"; do
    name=${names[$i]}
    write_plant "${bodies[$i]}"
    log="$work/plant-$i.log"
    if (cd "$work/tree" && timeout 600 bash -c "$test_command") >"$log" 2>&1; then
        caught="none"
        for preset in "${checked_presets[@]}"; do
            preset_log="$work/plant-$i-$preset.log"
            (cd "$work/tree" && timeout 600 cmake --workflow --preset "$preset") >"$preset_log" 2>&1 || true
            # Only a test that fails counts, not a preset that would not build.
            grep -q '^The following tests FAILED:' "$preset_log" ||
                grep -q '100% tests passed' "$preset_log" ||
                { echo "wrong-walks.sh: the $preset preset did not run its tests; see $preset_log" >&2; exit 1; }
            if grep -q '^The following tests FAILED:' "$preset_log"; then
                caught="none; \`$preset\` fails"
                break
            fi
        done
        [[ "$caught" != none ]] || escaped+=("$name: passes every check")
    elif grep -q '^The following tests FAILED:' "$log"; then
        caught=$(failed_count "$log")
    else
        echo "wrong-walks.sh: the plant '$name' did not build; see $log" >&2
        exit 1
    fi

    checked_walk=$(verdict "$log" remove-zeros-checked-walk)
    debug_binary=$(debug_program)
    debug=$(outcome "$debug_binary")
    # Where the library can check iterators, neither the checked walk nor the
    # Debug program may miss a wrong walk.
    if [[ "$checked_walk" == skipped ]]; then
        ! $require_checking || escaped+=("$name: the checked walk was skipped")
    else
        [[ "$checked_walk" == fails ]] || escaped+=("$name: the checked walk passes")
        [[ "$debug" != "right, by luck" ]] || escaped+=("$name: the Debug program is right by luck")
    fi
    printf '| %s | %s | %s | %s | %s | %s |\n' "$name" "$(outcome "$work/tree/build/remove-zeros")" "$caught" \
        "$checked_walk" "$(verdict "$log" remove-zeros-cppcheck)" "$debug"
done
printf '%s\n' "$pristine" >"$work/tree/src/list.hpp"

if ((${#escaped[@]} > 0)); then
    printf 'wrong-walks.sh: %s\n' "${escaped[@]}" >&2
    exit 1
fi
