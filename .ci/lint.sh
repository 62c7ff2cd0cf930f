#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The static checks, with every finding an error: clang-tidy (.clang-tidy) over
# every C and C++ source git tracks, cppcheck over the sources, clang-format
# (.clang-format), shellcheck over every shell script git tracks, and the
# licence line of every file that can carry one.
# Each tool must first report a fault planted for it, so that a tool that
# answers nothing fails the run.
# Runs CMAKE_BUILD_PARALLEL_LEVEL clang-tidy jobs at a time (default: one a
# core), the share of the machine .ci/run gives each of its sequences.
# Usage: .ci/lint.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# tracked [PATHSPEC...]: the files git tracks, into the array `files`. A git
# that fails or lists nothing stops the run: an empty list would check nothing.
tracked() {
    local list
    list=$(git ls-files -- "$@") || { echo "lint.sh: git ls-files $* failed" >&2; exit 1; }
    [[ -n "$list" ]] || { echo "lint.sh: git tracks no file matching $*" >&2; exit 1; }
    mapfile -t files <<<"$list"
}

# The compile commands of the clang, dynamic and windows presets, configured
# and not built, in folders of their own: lint needs no build, and leaves the
# presets' own to them. The benchmark is in the clang preset's.
cmake --preset clang -B out/lint/clang -DREMOVE_ZEROS_BENCHMARKS=ON >/dev/null
cmake --preset dynamic -B out/lint/dynamic >/dev/null
cmake --preset windows -B out/lint/windows >/dev/null

# Every C or C++ source git tracks must be in the compile commands that lint
# reads for it, or be built by a script of its own, whose flags tidy() gives;
# none is skipped unseen.
outside_cmake=(.ci/step_table.cpp bench/startup_floor.c bench/startup_floor_cout.cpp tests/parent_project/main.cpp)
linux_sources=$(jq -r '.[].file' out/lint/clang/compile_commands.json | xargs realpath -m --relative-to=.)
windows_sources=$(jq -r '.[].file' out/lint/windows/compile_commands.json | xargs realpath -m --relative-to=.)
tracked '*.cpp' '*.c'
sources=("${files[@]}")
for file in "${sources[@]}"; do
    [[ " ${outside_cmake[*]} " != *" $file "* ]] || continue
    case $file in
    *_windows.cpp) database=windows in_database=$windows_sources ;;
    *) database=clang in_database=$linux_sources ;;
    esac
    grep -qxF -- "$file" <<<"$in_database" ||
        { echo "lint.sh: $file is in no compile command of out/lint/$database, so clang-tidy cannot read it" >&2; exit 1; }
done

# The Windows sources are read as MinGW-w64 compiles them: clang-tidy's Clang
# is told the target, and given the cross compiler's C++ headers, which it does
# not find by itself under that compiler's "12-posix" directory. Their own
# header, run_program.hpp, is read there with _WIN32 defined.
windows_cxx=$(jq -r '.[0].command' out/lint/windows/compile_commands.json | awk '{ print $1 }')
windows_includes=$("$windows_cxx" -E -x c++ -v - </dev/null 2>&1 |
    sed -n '/^#include <\.\.\.> search starts here:$/,/^End of search list\.$/p' | sed -n 's|^ \(.*/c++.*\)$|\1|p')
[[ -n "$windows_includes" ]] || { echo "lint.sh: $windows_cxx names no C++ header directory" >&2; exit 1; }
export windows_includes

tidy() { # FILE
    local args=(--quiet --warnings-as-errors='*')
    case $1 in
    # Built by scripts of their own, outside CMake; the floors take the
    # output's bytes as a macro. The parent project is a CMake project of its
    # own, which a CTest test configures and builds.
    .ci/step_table.cpp)
        clang-tidy "${args[@]}" "$1" -- -std=c++20 -D_GLIBCXX_DEBUG -D_GLIBCXX_DEBUG_PEDANTIC -I src -I tests \
            -I out/lint/tracer
        return
        ;;
    tests/parent_project/main.cpp)
        clang-tidy "${args[@]}" "$1" -- -std=c++20 -I src
        return
        ;;
    bench/startup_floor.c)
        clang-tidy "${args[@]}" "$1" -- -std=c11 '-DREMOVE_ZEROS_OUTPUT="0\n"'
        return
        ;;
    bench/startup_floor_cout.cpp)
        clang-tidy "${args[@]}" "$1" -- -std=c++20 '-DREMOVE_ZEROS_OUTPUT="0\n"'
        return
        ;;
    *_windows.cpp)
        args+=(-p out/lint/windows --extra-arg=--target=x86_64-w64-mingw32)
        local directory
        while IFS= read -r directory; do
            args+=("--extra-arg=-isystem$directory")
        done <<<"$windows_includes"
        ;;
    # RegisterBenchmark hands the object it makes with `new` to Google
    # Benchmark's registry, which the analyzer cannot see into, so it calls it
    # a leak; the benchmark has no `new` of its own.
    bench/*) args+=(-p out/lint/clang --checks=-clang-analyzer-cplusplus.NewDeleteLeaks) ;;
    *) args+=(-p out/lint/clang) ;;
    esac
    clang-tidy "${args[@]}" "$1"
}
export -f tidy
# The tracer includes the wrong walks as the harness plants them.
mkdir -p out/lint/tracer
.ci/plant-wrong-walks.sh --print-header >out/lint/tracer/wrong_walks.hpp

# Each tool must first find a fault planted in a file of its own, in the tree
# so that it reads the tree's configuration: one that answered nothing would
# pass every file.
planted=out/lint/planted
mkdir -p "$planted"
printf '%s\n' 'int planted(int value);' 'int planted(int value)' '{' '    if (value > 1)' '        return 1;' \
    '    int list[2] = {value, value};' '    return  list[2];' '}' >"$planted/planted.cpp"
planted_finds() { # TOOL FINDING COMMAND...: COMMAND fails, and names FINDING
    local status=0
    "${@:3}" >"$planted/$1.log" 2>&1 || status=$?
    if ((status == 0)) || ! grep -q -- "$2" "$planted/$1.log"; then
        cat "$planted/$1.log" >&2
        echo "lint.sh: $1 did not report $2 in $planted/planted.cpp (exit status $status)" >&2
        exit 1
    fi
}
planted_finds clang-tidy readability-braces-around-statements \
    clang-tidy --quiet --warnings-as-errors='*' "$planted/planted.cpp" -- -std=c++20
planted_finds cppcheck arrayIndexOutOfBounds cppcheck --error-exitcode=1 -q "$planted/planted.cpp"
planted_finds clang-format clang-format-violations clang-format --dry-run --Werror "$planted/planted.cpp"
printf '%s\n' '#!/usr/bin/env bash' 'cd "$1"' 'ls' >"$planted/planted.sh"
planted_finds shellcheck SC2164 shellcheck -S warning "$planted/planted.sh"

echo "== clang-tidy (${#sources[@]} files)"
printf '%s\0' "${sources[@]}" | xargs -0 -n 1 -P "$jobs" bash -c 'set -euo pipefail; tidy "$1"' _

echo "== cppcheck"
# GoogleTest's parameterised cases read their struct members through macros
# that cppcheck does not follow, so it calls those members unused.
cppcheck --project=out/lint/dynamic/compile_commands.json --library=googletest \
    --enable=warning,style,performance,portability --inline-suppr --error-exitcode=1 -q \
    --suppress=missingIncludeSystem --suppress='unusedStructMember:tests/*'

echo "== clang-format"
tracked '*.cpp' '*.hpp' '*.c' '*.h'
clang-format --dry-run --Werror "${files[@]}"

echo "== shellcheck"
# Every shell script git tracks: named *.sh, or starting with a shell's #! line.
tracked
scripts=()
for file in "${files[@]}"; do
    if [[ "$file" == *.sh ]] || head -n 1 -- "$file" | grep -qE '^#!.*\b(ba)?sh\b'; then
        scripts+=("$file")
    fi
done
((${#scripts[@]} > 0)) || { echo "lint.sh: git tracks no shell script" >&2; exit 1; }
shellcheck -S warning "${scripts[@]}"
echo "lint.sh: shellcheck found nothing in ${#scripts[@]} scripts"

echo "== licence lines"
# Every file git tracks carries the line in its first two (after a shebang or
# an XML declaration), in the comment its format has, but these, which cannot:
tracked
missing=0
for file in "${files[@]}"; do
    case $file in
    LICENSE) continue ;;                      # the licence's own text
    packaging/copyright) continue ;;          # the licence again, in Debian's machine-readable form
    *.json) continue ;;                       # JSON has no comments
    *.svg) continue ;;                        # drawn by a tracked program, which carries the line
    */expected-output.txt) continue ;;        # the program's exact output, byte for byte
    packaging/debian-changelog) continue ;;   # Debian's changelog format has no comments
    packaging/rpm-changelog) continue ;;      # copied into the RPM's %changelog, shown as it is
    esac
    if ! head -n 2 -- "$file" | grep -q 'SPDX-License-Identifier: MIT'; then
        echo "lint.sh: $file has no SPDX-License-Identifier line" >&2
        missing=$((missing + 1))
    fi
done
((missing == 0)) || exit 1
echo "lint.sh: ${#files[@]} files tracked, each with its licence line or unable to carry one"
