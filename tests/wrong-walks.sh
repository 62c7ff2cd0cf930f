#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Plants each classic wrong walk in turn into a scratch copy of src/list.hpp,
# runs the README's test command on it, and prints what happened as a table:
# what the plain program writes, and which test fails first. A wrong walk that
# passes there is tried on the checked presets too, where this host has them.
# Exits 1 if any wrong walk passes every check.
# Usage: tests/wrong-walks.sh [WORK_DIR]   (default: out/wrong-walks)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
work=$(realpath -m "${1:-out/wrong-walks}")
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
    for (const std::int32_t& value : list) {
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
mkdir -p "$work/tree"
git ls-files -z | tar --null -T - -c | tar -x -C "$work/tree"
pristine=$(cat src/list.hpp)

# Writes list.hpp with BODY as the walk, and what the plants use included.
write_plant() { # BODY
    awk -v body="$1" '
        /^#include <cstdint>$/ { print "#include <algorithm>"; print "#include <cstddef>" }
        replacing && /^}$/ { print body; replacing = 0 }
        !replacing { print }
        /^inline void remove_zeros\(/ { getline; print; replacing = 1 }
    ' <<<"$pristine" >"$work/tree/src/list.hpp"
    ! cmp -s src/list.hpp "$work/tree/src/list.hpp" || { echo "wrong-walks.sh: nothing was planted" >&2; exit 1; }
}

expected=$(cat tests/expected-output.txt && printf x)
expected=${expected%x}

# What the program built by the test command writes, in a few words.
plain_program() {
    local output status=0
    output=$(cd "$work/tree" && timeout 10 ./build/remove-zeros 2>/dev/null | tr -d '\0' && printf x) || status=$?
    output=${output%x}
    if ((status > 128)); then
        echo "crashes (SIG$(kill -l $((status - 128))))"
    elif ((status != 0)); then
        echo "exits with status $status"
    elif [[ "$output" == "$expected" ]]; then
        echo "right, by luck"
    else
        local last=${output%$'\n'}
        echo "leaves ${last##*$'\n'}" | sed 's/leaves  */leaves /'
    fi
}

# "N of M" from CTest's summary in LOG, and whether TEST is among the failures.
failed_count() { # LOG
    sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\)/\1 of \2/p' "$1" | tail -n 1
}
fails() { # LOG TEST
    if awk -v test="$2" '/^The following tests FAILED:/ { listed = 1 } listed && $3 == test { found = 1 }
                         END { exit !found }' "$1"; then
        echo fails
    else
        echo passes
    fi
}

checked_presets=()
if [[ "$(uname -s)" == Linux && -d /usr/src/googletest ]]; then
    checked_presets=(debug-checked)
    command -v clang++-14 >/dev/null && checked_presets+=(libcxx-checked)
fi

printf '| wrong walk | the plain program | tests that fail | the checked walk | cppcheck |\n'
printf '|---|---|---|---|---|\n'
escaped=0
for i in "${!names[@]}"; do
    write_plant "${bodies[$i]}"
    log="$work/plant-$i.log"
    if (cd "$work/tree" && timeout 600 bash -c "$test_command") >"$log" 2>&1; then
        caught="none"
        for preset in "${checked_presets[@]}"; do
            if ! (cd "$work/tree" && timeout 600 cmake --workflow --preset "$preset") >>"$log" 2>&1; then
                caught="none; \`$preset\` fails"
                break
            fi
        done
        [[ "$caught" != none ]] || escaped=1
    elif grep -q '^The following tests FAILED:' "$log"; then
        caught=$(failed_count "$log")
    else
        echo "wrong-walks.sh: the plant '${names[$i]}' did not build; see $log" >&2
        exit 1
    fi
    printf '| %s | %s | %s | %s | %s |\n' "${names[$i]}" "$(plain_program)" "$caught" \
        "$(fails "$log" remove-zeros-checked-walk)" "$(fails "$log" remove-zeros-cppcheck)"
done
printf '%s\n' "$pristine" >"$work/tree/src/list.hpp"

if ((escaped)); then
    echo "wrong-walks.sh: a wrong walk passed every check" >&2
    exit 1
fi
