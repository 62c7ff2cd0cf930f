#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Plants each classic wrong walk in turn into a scratch copy of src/list.hpp,
# runs the README's test command on it, and prints what happened as a
# Markdown table on standard output, and nothing else there: what the plain
# program writes, which tests fail (CTest's own tests by name, GoogleTest's
# by suite) besides the two witnesses of a stale iterator, the checked walk
# and cppcheck, which have columns of their own, and what a Debug build of
# the program does.
#
# A walk that misuses an iterator is undefined, and the right lines from it
# are right only by luck; one that misuses none (planted --sound) may write
# the right lines and still not be the walk, looking at elements again or
# moving them otherwise. Exits 1 if any wrong walk passes the test command,
# unless it misuses an iterator and a checked preset fails (tried where this
# host has them); or where the standard library can check iterators, if one
# that misuses an iterator passes the checked walk or runs to the end of the
# Debug program with the right lines, or one planted --sound does not run to
# the end of it. With --require-checking it also fails where the checked walk
# is skipped: for CI, on a host whose standard library is known to check
# iterators.
# Usage: .ci/plant-wrong-walks.sh [--require-checking] [WORK_DIR]   (default: out/wrong-walks)
set -euo pipefail
require_checking=false
if [[ "${1:-}" == --require-checking ]]; then
    require_checking=true
    shift
fi
# A directory given is the caller's; the default is in the source tree.
work=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../out/wrong-walks}")
cd "$(dirname "${BASH_SOURCE[0]}")/.."
test_command=$(.ci/print-readme-command.sh Test)

names=()
bodies=()
sound=()
plant() { # NAME [--sound], and the body of remove_zeros on standard input
    names+=("$1")
    bodies+=("$(cat)")
    if [[ "${2:-}" == --sound ]]; then sound+=(true); else sound+=(false); fi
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
plant "an index, advanced after the erase too" --sound <<'EOF'
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (list[index] == 0) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
EOF
plant "erase(remove(...)) without its end" --sound <<'EOF'
    list.erase(std::remove(list.begin(), list.end(), 0));
EOF
plant "remove(...) alone" --sound <<'EOF'
    static_cast<void>(std::remove(list.begin(), list.end(), 0));
EOF
plant "back to the beginning after each erase" --sound <<'EOF'
    auto position = list.begin();
    while (position != list.end()) {
        if (*position == 0) {
            list.erase(position);
            position = list.begin();
        } else {
            ++position;
        }
    }
EOF
plant "a step back after each erase" --sound <<'EOF'
    auto position = list.begin();
    while (position != list.end()) {
        if (*position == 0) {
            position = list.erase(position);
            if (position != list.begin()) {
                --position;
            }
        } else {
            ++position;
        }
    }
EOF
plant "each run of zeros erased at once" --sound <<'EOF'
    auto position = list.begin();
    while (position != list.end()) {
        if (*position == 0) {
            const auto run_end = std::find_if(position + 1, list.end(), [](const auto& element) { return !(element == 0); });
            position = list.erase(position, run_end);
        } else {
            ++position;
        }
    }
EOF
plant "std::erase(list, 0) in place of the walk" --sound <<'EOF'
    std::erase(list, 0);
EOF

# The sources as git has them, once; each plant starts from this list.hpp.
.ci/copy-tracked-files.sh "$work/tree"
pristine=$(cat src/list.hpp)

# Writes list.hpp with BODY as the walk, and what the plants use included.
write_plant() { # BODY
    awk -v body="$1" '
        /^#include <cstdint>$/ { print "#include <algorithm>"; print "#include <cstddef>" }
        replacing && /^}$/ { print body; replacing = 0; planted = 1 }
        !replacing { print }
        /^template <.*> void remove_zeros\(/ { getline; print; replacing = 1 }
        END { exit !planted }
    ' <<<"$pristine" >"$work/tree/src/list.hpp" || { echo "plant-wrong-walks.sh: found no remove_zeros to plant in" >&2; exit 1; }
}

expected=$(cat tests/expected-output.txt && printf x)
expected=${expected%x}

# What a program writes, in a few words. From a walk that misuses an
# iterator, the right lines are right by luck.
outcome() { # PROGRAM SOUND
    local output status=0
    output=$(timeout 10 "$1" 2>/dev/null | tr -d '\0' && printf x) || status=$?
    output=${output%x}
    if ((status > 128)); then
        echo "crashes (SIG$(kill -l $((status - 128))))"
    elif ((status != 0)); then
        echo "exits with status $status"
    elif [[ "$output" == "$expected" ]]; then
        if $2; then echo "right"; else echo "right, by luck"; fi
    else
        local last=${output%$'\n'}
        last=${last##*$'\n'}
        echo "leaves ${last#"${last%%[! ]*}"}"
    fi
}

# From CTest's output in LOG: what failed but the two witnesses, CTest's own
# tests by name and then GoogleTest's (Suite.Test or Prefix/Suite.Test/Case)
# by suite, each in CTest's order; and what became of one test.
failed_others() { # LOG
    awk '
        /^The following tests FAILED:/ { list = 1; next }
        list && !/^[ \t]+[0-9]+ - / { list = 0 }
        list && $3 != "remove-zeros-checked-walk" && $3 != "remove-zeros-cppcheck" {
            name = $3
            if (name !~ /\./) { own = own (own ? ", " : "") name; next }
            sub(/^[^.\/]*\//, "", name)
            sub(/\..*/, "", name)
            if (!(name in seen)) { seen[name] = 1; suites = suites (suites ? ", " : "") name }
        }
        END {
            out = own (own && suites ? ", " : "") suites
            print out ? out : "none"
        }' "$1"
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

# The generator changes nothing the table says, and Ninja rebuilds soonest.
if command -v ninja >/dev/null; then
    export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
fi

# The Debug build, whose program carries the library's iterator checking. It
# is built beside the test command, which leaves a core idle while it links
# and runs the tests.
cmake -S "$work/tree" -B "$work/debug" -DCMAKE_BUILD_TYPE=Debug >/dev/null
debug_pid=""
build_debug_program() { # LOG
    cmake --build "$work/debug" --config Debug --target remove-zeros >"$1" 2>&1 &
    debug_pid=$!
}
# Waited for here, not in a subshell, whose children it is not.
wait_for_debug_program() { # LOG
    wait "$debug_pid" || { echo "plant-wrong-walks.sh: the Debug program did not build; see $1" >&2; exit 1; }
}

printf '| wrong walk | the plain program | other tests that fail | the checked walk | cppcheck | the Debug program |\n'
printf '|---|---|---|---|---|---|\n'
escaped=()
for i in "${!names[@]}"; do
    name=${names[$i]}
    is_sound=${sound[$i]}
    write_plant "${bodies[$i]}"
    log="$work/plant-$i.log"
    build_debug_program "$work/plant-$i-debug.log"
    if (cd "$work/tree" && timeout 600 bash -c "$test_command") >"$log" 2>&1; then
        others="none"
        caught=false
        # A sound walk has nothing for iterator checking to find.
        presets=("${checked_presets[@]}")
        if $is_sound; then presets=(); fi
        for preset in "${presets[@]}"; do
            preset_log="$work/plant-$i-$preset.log"
            (cd "$work/tree" && timeout 600 cmake --workflow --preset "$preset") >"$preset_log" 2>&1 || true
            # Only a test that fails counts, not a preset that would not build.
            grep -q '^The following tests FAILED:' "$preset_log" ||
                grep -q '100% tests passed' "$preset_log" ||
                { echo "plant-wrong-walks.sh: the $preset preset did not run its tests; see $preset_log" >&2; exit 1; }
            if grep -q '^The following tests FAILED:' "$preset_log"; then
                others="none; \`$preset\` fails"
                caught=true
                break
            fi
        done
        $caught || escaped+=("$name: passes the test command")
    elif grep -q '^The following tests FAILED:' "$log"; then
        others=$(failed_others "$log")
    else
        echo "plant-wrong-walks.sh: the plant '$name' did not build; see $log" >&2
        exit 1
    fi

    checked_walk=$(verdict "$log" remove-zeros-checked-walk)
    wait_for_debug_program "$work/plant-$i-debug.log"
    debug_binary=$(find "$work/debug" -name remove-zeros -type f -perm -u+x | head -n 1)
    debug=$(outcome "$debug_binary" "$is_sound")
    # Where the library can check iterators, neither the checked walk nor the
    # Debug program may miss a walk that misuses one, and a sound walk must
    # run to the end of the Debug program.
    if [[ "$checked_walk" == skipped ]]; then
        ! $require_checking || escaped+=("$name: the checked walk was skipped")
    elif $is_sound; then
        [[ "$debug" != crashes* && "$debug" != exits* ]] ||
            escaped+=("$name: planted as sound, but the Debug program $debug")
    else
        [[ "$checked_walk" == fails ]] || escaped+=("$name: the checked walk passes")
        [[ "$debug" != "right, by luck" ]] || escaped+=("$name: the Debug program is right by luck")
    fi
    printf '| %s | %s | %s | %s | %s | %s |\n' "$name" "$(outcome "$work/tree/build/remove-zeros" "$is_sound")" \
        "$others" "$checked_walk" "$(verdict "$log" remove-zeros-cppcheck)" "$debug"
done
printf '%s\n' "$pristine" >"$work/tree/src/list.hpp"

if ((${#escaped[@]} > 0)); then
    printf 'plant-wrong-walks.sh: %s\n' "${escaped[@]}" >&2
    exit 1
fi
