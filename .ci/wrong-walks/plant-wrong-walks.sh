#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Plants each classic wrong walk in turn into a scratch copy of src/list.hpp,
# runs the README's test command on it, and prints what happened as a
# Markdown table on standard output, and nothing else there; the table is
# left in WORK_DIR/table.md too. Its columns: the walk; what the plain
# program does; and what sees the walk: a Debug build of the program, where
# it stops it, each test beside GoogleTest's that fails (the two witnesses of
# a stale iterator among them), and GoogleTest's, where one of theirs fails.
# A plain program stopped by a signal is shown with the first line it wrote
# to standard error.
#
# For each walk, WORK_DIR/SLUG/ keeps ctest.log, the test command's whole
# output; debug.log and program.log, what the Debug and the plain program
# write, standard output and error into the one file, as a reader who
# redirects both sees it, with their exit statuses in debug.status and
# program.status, and what the shell said of them in *.shell.log; the plain
# program's cell of the table in program.outcome; and the logs of the builds.
#
# A walk that misuses an iterator is undefined, and the right lines from it
# are right only by luck; one that misuses none (planted --sound) may still
# leave a wrong list; and one planted --right leaves the right list, misusing
# no iterator, and is still not the walk, looking at elements again or moving
# them otherwise. Exits 1 if any wrong walk passes the test command,
# unless it misuses an iterator and a checked preset fails (tried where this
# host has them; a line under the table says so); or where the standard
# library can check iterators, if one that misuses an iterator passes a
# checked witness (a test labelled witness-iterator-checking) or runs to the
# end of the Debug program with the right lines, or one planted --sound or
# --right does not run to the end of it; or if the plain program of one
# planted --right is not right, or of one planted --sound is. With
# --require-checking it also fails where a
# checked witness is skipped: for CI, on a host whose standard library is
# known to check iterators.
#
# --print-walk SLUG prints that walk's code as it is planted, its indent taken
# off; --print-walks breaking|right prints the name and code of each walk that
# breaks, or of each planted --right, as Markdown, with what the code leans on
# said before it, and its picture after it where doc/wrong-walks/ has one; --print-header prints every walk as
# a function template of a C++ header, for the tracer; --list prints each
# walk's slug, its kind and its name, separated by tabs, a line each: the
# kind is misuses (it misuses an iterator), sound (it breaks, misusing none)
# or right (planted --right). None builds anything.
# Usage: .ci/wrong-walks/plant-wrong-walks.sh [--require-checking] [WORK_DIR]   (default: out/wrong-walks)
#        .ci/wrong-walks/plant-wrong-walks.sh --print-walk SLUG | --print-walks breaking|right | --print-header | --list
set -euo pipefail
usage() {
    echo "usage: $0 [--require-checking] [WORK_DIR] | --print-walk SLUG | --print-walks breaking|right | --print-header | --list" >&2
    exit 2
}
require_checking=false print="" kind=""
case "${1:-}" in
--require-checking)
    require_checking=true
    shift
    ;;
--print-walk)
    (($# == 2)) || usage
    print=$2
    shift 2
    ;;
--print-walks)
    (($# == 2)) && [[ "$2" == breaking || "$2" == right ]] || usage
    print=$1 kind=$2
    shift 2
    ;;
--print-header | --list)
    (($# == 1)) || usage
    print=$1
    shift
    ;;
-*) usage ;;
esac
(($# <= 1)) || usage
# A directory given is the caller's; the default is in the source tree.
work=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../../out/wrong-walks}")
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

names=()
slugs=()
bodies=()
sound=()
right=()
plant() { # NAME SLUG [--sound|--right], and the body of remove_zeros on standard input
    local slug
    for slug in "${slugs[@]}"; do
        [[ "$slug" != "$2" ]] || { echo "plant-wrong-walks.sh: two walks named $2" >&2; exit 1; }
    done
    names+=("$1")
    slugs+=("$2")
    bodies+=("$(cat)")
    case ${3:-} in
    --sound) sound+=(true) right+=(false) ;;
    --right) sound+=(true) right+=(true) ;;
    *) sound+=(false) right+=(false) ;;
    esac
}

plant "erase's result dropped" result-dropped <<'EOF'
    auto position = list.begin();
    while (position != list.end()) {
        if (*position == 0) {
            list.erase(position);
        } else {
            ++position;
        }
    }
EOF
plant "erase's result dropped, then ++ every time" result-dropped-then-increment <<'EOF'
    for (auto position = list.begin(); position != list.end(); ++position) {
        if (*position == 0) {
            list.erase(position);
        }
    }
EOF
plant "++ after the erase too" increment-after-erase <<'EOF'
    for (auto position = list.begin(); position != list.end(); ++position) {
        if (*position == 0) {
            position = list.erase(position);
        }
    }
EOF
plant "erase inside a range-for" range-for <<'EOF'
    for (const auto& value : list) {
        if (value == 0) {
            list.erase(list.begin() + (&value - list.data()));
        }
    }
EOF
plant "end() kept from before the loop" end-kept <<'EOF'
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
plant "backwards, erasing through base()" backwards-base <<'EOF'
    for (auto position = list.rbegin(); position != list.rend(); ++position) {
        if (*position == 0) {
            list.erase(position.base());
        }
    }
EOF
plant "an index, advanced after the erase too" index-increment-after-erase --sound <<'EOF'
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (list[index] == 0) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
EOF
plant "erase(remove(...)) without its end" erase-remove-without-end --sound <<'EOF'
    list.erase(std::remove(list.begin(), list.end(), 0));
EOF
plant "remove(...) alone" remove-alone --sound <<'EOF'
    static_cast<void>(std::remove(list.begin(), list.end(), 0));
EOF
plant "back to the beginning after each erase" restart-after-erase --right <<'EOF'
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
plant "a step back after each erase" step-back-after-erase --right <<'EOF'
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
plant "each run of zeros erased at once" erase-runs --right <<'EOF'
    auto position = list.begin();
    while (position != list.end()) {
        if (*position == 0) {
            const auto run_end = std::find_if(position + 1, list.end(),
                                              [](const auto& element) { return !(element == 0); });
            position = list.erase(position, run_end);
        } else {
            ++position;
        }
    }
EOF
plant "std::erase(list, 0) in place of the walk" std-erase --right <<'EOF'
    std::erase(list, 0);
EOF

# A walk's code as planted, its indent taken off.
walk_code() { # INDEX
    sed 's/^    //' <<<"${bodies[$1]}"
}
# A walk's picture, where the tracer drew one, and the words that stand for it:
# the description the picture carries.
picture_of() { # SLUG
    local picture=doc/wrong-walks/$1.svg
    [[ -f "$picture" ]] || return 0
    printf '\n![%s](%s)\n' "$(sed -n 's|^<desc>\(.*\)</desc>$|\1|p' "$picture")" "wrong-walks/$1.svg"
}
# What a walk's code leans on that the reader may not know, said before it:
# for a range-for, the loop the standard defines it as, written out with the
# names the standard gives its iterators; for the first walk to call
# std::remove, the pair it makes with erase.
lead_of() { # INDEX
    local code
    code=$(walk_code "$1")
    if [[ "$code" =~ ^for\ \((.*)\ :\ ([a-z_]*)\)\ \{$'\n' ]]; then
        printf '%s\n' "The standard defines a range-for as a loop over two iterators its code cannot" \
            "name: \`__begin\`, the place looked at, and \`__end\`, the list's \`end()\` when the" \
            "loop began. Written out, the walk is" '' '```cpp' '{' \
            "    auto&& __range = ${BASH_REMATCH[2]};" '    auto __begin = __range.begin();' \
            '    auto __end = __range.end();' '    for (; __begin != __end; ++__begin) {' \
            "        ${BASH_REMATCH[1]} = *__begin;"
        sed '1d; $d; s/^/    /' <<<"$code"
        printf '%s\n' '    }' '}' '```' '' 'and as a range-for:' ''
    elif [[ "$code" == *".rbegin()"* ]]; then
        printf '%s\n' "Backwards, \`rbegin()\` is the last element's place and \`++\` moves toward the" \
            "front; \`base()\` is the forward iterator one place after:" ''
    elif [[ "$code" == *"std::remove("* && -z "$remove_told" ]]; then
        remove_told=yes
        printf '%s\n' "\`std::remove(first, last, 0)\` moves the elements that are not 0 to the front, in" \
            "order, and hands back the place after them; \`erase\` from there to \`end()\` cuts off" \
            "what is left: \`list.erase(std::remove(list.begin(), list.end(), 0), list.end())\` is" \
            "the pair, *erase–remove*. Given one place, \`erase\` erases one element:" ''
    fi
}
if [[ "$print" == --print-walks ]]; then
    shown=0 remove_told=""
    for i in "${!names[@]}"; do
        if [[ "$kind" == right ]]; then ${right[$i]} || continue; else ! ${right[$i]} || continue; fi
        ((shown++ == 0)) || echo
        if ${sound[$i]} && ! ${right[$i]}; then
            printf '**%s** (no iterator misused)\n\n' "${names[$i]}"
        else
            printf '**%s**\n\n' "${names[$i]}"
        fi
        lead_of "$i"
        printf '```cpp\n'
        walk_code "$i"
        printf '```\n'
        picture_of "${slugs[$i]}"
    done
    exit 0
elif [[ "$print" == --list ]]; then
    for i in "${!slugs[@]}"; do
        kind=misuses
        ! ${sound[$i]} || kind=sound
        ! ${right[$i]} || kind=right
        printf '%s\t%s\t%s\n' "${slugs[$i]}" "$kind" "${names[$i]}"
    done
    exit 0
elif [[ "$print" == --print-header ]]; then
    # The walks as planted, each a function template named after its slug,
    # and a table of them by slug.
    {
    printf '%s\n' '// SPDX-License-Identifier: MIT' \
        '// Made by .ci/wrong-walks/plant-wrong-walks.sh --print-header: the wrong walks it plants, for the tracer.' \
        '#pragma once' '' '#include <algorithm>' '#include <cstddef>' '#include <vector>' '' \
        'namespace wrong_walks {'
    # Each body is numbered from 1 in a file named after its slug, as the
    # docs show the walk, so that a debugger names each line as they do; the
    # lines after it are the header's own again.
    for i in "${!names[@]}"; do
        printf '\ntemplate <class Element> void %s(std::vector<Element>& list)\n{\n#line 1 "%s"\n%s\n#line HEADER\n}\n' \
            "${slugs[$i]//-/_}" "${slugs[$i]}" "${bodies[$i]}"
    done
    printf '%s\n' '' 'template <class Element> struct Walk {' '    const char* slug;' \
        '    void (*walk)(std::vector<Element>&);' '};' '' \
        'template <class Element> const std::vector<Walk<Element>>& all()' '{' \
        '    static const std::vector<Walk<Element>> walks{'
    for i in "${!names[@]}"; do
        printf '        {"%s", &%s<Element>},\n' "${slugs[$i]}" "${slugs[$i]//-/_}"
    done
    printf '%s\n' '    };' '    return walks;' '}' '' '} // namespace wrong_walks'
    } | awk '$0 == "#line HEADER" { $0 = "#line " NR + 1 " \"wrong_walks.hpp\"" } { print }'
    exit 0
elif [[ -n "$print" ]]; then
    for i in "${!slugs[@]}"; do
        if [[ "${slugs[$i]}" == "$print" ]]; then
            walk_code "$i"
            exit 0
        fi
    done
    echo "plant-wrong-walks.sh: no walk is named $print; the names: ${slugs[*]}" >&2
    exit 2
fi

test_command=$(.ci/print-readme-command.sh Test)
# The sources as git has them, once; each plant starts from this list.hpp.
.ci/copy-tracked-files.sh "$work/tree"
pristine=$(cat src/list.hpp)

# Writes list.hpp with BODY as the walk, and what the plants use included.
read -r first last < <(.ci/walk-body.sh --lines src/list.hpp)
write_plant() { # BODY
    awk -v body="$1" -v first="$first" -v last="$last" '
        /^#include <cstdint>$/ { print "#include <algorithm>"; print "#include <cstddef>" }
        NR == first { print body; planted = 1 }
        NR >= first && NR <= last { next }
        { print }
        END { exit !planted }
    ' <<<"$pristine" >"$work/tree/src/list.hpp" || { echo "plant-wrong-walks.sh: found no remove_zeros to plant in" >&2; exit 1; }
}

expected=$(cat tests/expected-output.txt && printf x)
expected=${expected%x}

# Runs PROGRAM as NAME in DIR: once as a reader who redirects both streams
# into one file sees it (NAME.log, NAME.status), and once with each stream
# apart (NAME.stdout, NAME.stderr, NAME.split-status), which the table
# reads. What the shell says of a program stopped by a signal ("Aborted")
# goes to NAME.shell.log.
run_program() { # PROGRAM DIR NAME
    local status=0
    { timeout 10 "$1" >"$2/$3.log" 2>&1; } 2>"$2/$3.shell.log" || status=$?
    echo "$status" >"$2/$3.status"
    status=0
    { timeout 10 "$1" >"$2/$3.stdout" 2>"$2/$3.stderr"; } 2>>"$2/$3.shell.log" || status=$?
    echo "$status" >"$2/$3.split-status"
}

# What the program run as NAME in DIR did, in a few words. From a walk that
# misuses an iterator, the right lines are right by luck. Stopped by a
# signal, the line of the library's checking that starts "Error:", or else
# the first line it wrote to standard error.
outcome() { # DIR NAME SOUND
    local output status said
    status=$(cat "$1/$2.split-status")
    output=$(tr -d '\0' <"$1/$2.stdout" && printf x)
    output=${output%x}
    if ((status > 128)); then
        said=$(grep -m 1 '^Error: ' "$1/$2.stderr" || head -n 1 "$1/$2.stderr")
        # A Markdown table cell holds no | and a code span no backtick.
        said=$(tr '|`' "/'" <<<"$said" | tr -d '\0')
        printf 'SIG%s' "$(kill -l $((status - 128)))"
        [[ -z "$said" ]] || printf ': `%s`' "$said"
        echo
    elif ((status != 0)); then
        echo "exits with status $status"
    elif [[ "$output" == "$expected" ]]; then
        if $3; then echo "right"; else echo "right, by luck"; fi
    else
        local last=${output%$'\n'}
        last=${last##*$'\n'}
        echo "leaves ${last#"${last%%[! ]*}"}"
    fi
}

# The tests CTest runs beside GoogleTest's (whose names are Suite.Test), each a
# column of the table, but the parent project's, which builds the project
# rather than walks a list; and the witnesses that see an invalidated iterator
# with the library's checking (tests/CMakeLists.txt labels them). Both are read
# from the tree's build, once the first plant has made it.
plain_tests=() checked_tests=()
read_tests() {
    local listed
    listed=$(ctest --test-dir "$work/tree/build" -C Release --show-only=json-v1 -LE '^witness-parent-project$' |
        jq -r '.tests[].name') || { echo "plant-wrong-walks.sh: ctest could not list the tests" >&2; exit 1; }
    mapfile -t plain_tests < <(grep -v '\.' <<<"$listed")
    ((${#plain_tests[@]} > 0)) || { echo "plant-wrong-walks.sh: CTest lists no test beside GoogleTest's" >&2; exit 1; }
    mapfile -t checked_tests < <(.ci/require-passed.sh --list "$work/tree/build" Release witness-iterator-checking)
}

# From CTest's output in LOG: the GoogleTest suites (of Suite.Test or
# Prefix/Suite.Test/Case) with a test that failed, in CTest's order. A test
# that is neither GoogleTest's nor a column of the table fails the script,
# which has nowhere to show it.
failed_suites() { # LOG
    awk -v plain=" ${plain_tests[*]} " '
        /^The following tests FAILED:/ { list = 1; next }
        list && !/^[ \t]+[0-9]+ - / { list = 0 }
        list && index(plain, " " $3 " ") == 0 {
            name = $3
            if (name !~ /\./) { print "plant-wrong-walks.sh: no column for the test " name > "/dev/stderr"; exit 1 }
            sub(/^[^.\/]*\//, "", name)
            sub(/\..*/, "", name)
            if (!(name in seen)) { seen[name] = 1; suites = suites (suites ? ", " : "") name }
        }
        END { print suites ? suites : "none" }' "$1"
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

# Each line of the table goes to standard output and into table.md.
table=$work/table.md
: >"$table"
line() { # TEXT
    printf '%s\n' "$1" | tee -a "$table"
}
print_header() {
    line "| walk | the plain program | what sees it |"
    line "|---|---|---|"
}
# A walk's row: what the plain program did, then what sees the walk: the
# Debug program, where it stops it (its message is in the walk's picture),
# and each test that fails, GoogleTest's together.
print_row() { # NAME PROGRAM DEBUG SUITES LOG
    local seen=() test
    [[ "$3" != SIG* ]] || seen+=("the Debug program")
    for test in "${plain_tests[@]}"; do
        [[ "$(verdict "$5" "$test")" != fails ]] || seen+=("\`$test\`")
    done
    [[ "$4" == none ]] || seen+=("GoogleTest's tests")
    ((${#seen[@]} > 0)) || seen=(nothing)
    local joined
    joined=$(printf '%s, ' "${seen[@]}")
    line "| $1 | $2 | ${joined%, } |"
}
escaped=()
caught_by_presets=()
for i in "${!names[@]}"; do
    name=${names[$i]}
    is_sound=${sound[$i]}
    dir=$work/${slugs[$i]}
    rm -rf "$dir"
    mkdir -p "$dir"
    write_plant "${bodies[$i]}"
    log="$dir/ctest.log"
    build_debug_program "$dir/debug-build.log"
    status=0
    (cd "$work/tree" && timeout 600 bash -c "$test_command") >"$log" 2>&1 || status=$?
    if ((${#plain_tests[@]} == 0)) && [[ -f "$work/tree/build/CTestTestfile.cmake" ]]; then
        read_tests
        print_header
    fi
    if ((status == 0)); then
        suites="none"
        caught=false
        # A sound walk has nothing for iterator checking to find.
        presets=("${checked_presets[@]}")
        if $is_sound; then presets=(); fi
        for preset in "${presets[@]}"; do
            preset_log="$dir/$preset.log"
            (cd "$work/tree" && timeout 600 cmake --workflow --preset "$preset") >"$preset_log" 2>&1 || true
            # Only a test that fails counts, not a preset that would not build.
            grep -q '^The following tests FAILED:' "$preset_log" ||
                grep -q '100% tests passed' "$preset_log" ||
                { echo "plant-wrong-walks.sh: the $preset preset did not run its tests; see $preset_log" >&2; exit 1; }
            if grep -q '^The following tests FAILED:' "$preset_log"; then
                caught_by_presets+=("$name: the Test command passes; the \`$preset\` preset fails.")
                caught=true
                break
            fi
        done
        $caught || escaped+=("$name: passes the test command")
    elif grep -q '^The following tests FAILED:' "$log"; then
        suites=$(failed_suites "$log")
    else
        # Its last lines say why: a compiler's error, or CTest finding no test.
        tail -n 15 "$log" >&2
        echo "plant-wrong-walks.sh: the Test command failed on the plant '$name' before any test failed; see $log" >&2
        exit 1
    fi

    # How the checked witnesses took it: skipped where one was, else fails
    # where every one failed, else passes.
    checked_walk=fails
    for test in "${checked_tests[@]}"; do
        case $(verdict "$log" "$test") in
        skipped) checked_walk=skipped ;;
        passes) [[ "$checked_walk" == skipped ]] || checked_walk=passes ;;
        esac
    done
    wait_for_debug_program "$dir/debug-build.log"
    debug_binary=$(find "$work/debug" -name remove-zeros -type f -perm -u+x | head -n 1)
    run_program "$debug_binary" "$dir" debug
    debug=$(outcome "$dir" debug "$is_sound")
    # Where the library can check iterators, neither a checked witness nor the
    # Debug program may miss a walk that misuses one, and a sound walk must
    # run to the end of the Debug program.
    if [[ "$checked_walk" == skipped ]]; then
        ! $require_checking || escaped+=("$name: a checked witness was skipped")
    elif $is_sound; then
        [[ "$debug" != SIG* && "$debug" != exits* ]] ||
            escaped+=("$name: planted as misusing no iterator, but the Debug program ends with $debug")
    else
        [[ "$checked_walk" == fails ]] || escaped+=("$name: a checked witness passes")
        [[ "$debug" != "right, by luck" ]] || escaped+=("$name: the Debug program is right by luck")
    fi
    run_program "$work/tree/build/remove-zeros" "$dir" program
    # Kept for the walk's picture, which says what the plain program did.
    outcome "$dir" program "$is_sound" >"$dir/program.outcome"
    if ${right[$i]}; then
        [[ "$(cat "$dir/program.outcome")" == right ]] ||
            escaped+=("$name: planted as a right answer, but the plain program $(cat "$dir/program.outcome")")
    elif $is_sound && [[ "$(cat "$dir/program.outcome")" == right ]]; then
        escaped+=("$name: planted as breaking, but the plain program is right")
    fi
    print_row "$name" "$(cat "$dir/program.outcome")" "$debug" "$suites" "$log"
done
printf '%s\n' "$pristine" >"$work/tree/src/list.hpp"
if ((${#caught_by_presets[@]} > 0)); then
    line ""
    for caught in "${caught_by_presets[@]}"; do line "$caught"; done
fi

if ((${#escaped[@]} > 0)); then
    printf 'plant-wrong-walks.sh: %s\n' "${escaped[@]}" >&2
    exit 1
fi
