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
# Usage: .ci/steps/lint.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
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
# presets' own to them. The benchmark is in the clang preset's. Then those of
# the projects of the project's own tools, the tracer (whose wrong walks are
# made first, as it includes them) and the start-up floors, and of the parent
# project that a test adds this one to.
cmake --preset clang -B out/lint/clang -DREMOVE_ZEROS_BENCHMARKS=ON >/dev/null
cmake --preset dynamic -B out/lint/dynamic >/dev/null
cmake --preset windows -B out/lint/windows >/dev/null
cmake -S .ci/docs/tracer -B out/lint/tracer -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build out/lint/tracer --target remove-zeros-wrong-walks >/dev/null
cmake -S bench/floors -B out/lint/floors -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake -S tests/parent_project -B out/lint/parent -DREMOVE_ZEROS_SOURCE_DIR="$PWD" \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

# Every C or C++ source git tracks is read with the compile command of the
# first of these databases that holds it, the Windows sources with the
# windows preset's; none is skipped unseen.
databases=(out/lint/clang out/lint/tracer out/lint/floors out/lint/parent)
declare -A database_of=()
for database in "${databases[@]}" out/lint/windows; do
    held=$(jq -r '.[].file' "$database/compile_commands.json" | xargs realpath -m --relative-to=.)
    [[ -n "$held" ]] || { echo "lint.sh: $database/compile_commands.json holds no source" >&2; exit 1; }
    while IFS= read -r file; do
        case $file in
        *_windows.cpp) [[ "$database" == out/lint/windows ]] || continue ;;
        *) [[ "$database" != out/lint/windows ]] || continue ;;
        esac
        [[ -n "${database_of[$file]:-}" ]] || database_of[$file]=$database
    done <<<"$held"
done
tracked '*.cpp' '*.c'
sources=("${files[@]}")
pairs=()
for file in "${sources[@]}"; do
    [[ -n "${database_of[$file]:-}" ]] ||
        { echo "lint.sh: $file is in no compile command lint reads, so clang-tidy cannot read it" >&2; exit 1; }
    pairs+=("$file" "${database_of[$file]}")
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

tidy() { # FILE DATABASE
    local args=(--quiet --warnings-as-errors='*' -p "$2")
    case $1 in
    *_windows.cpp)
        args+=(--extra-arg=--target=x86_64-w64-mingw32)
        local directory
        while IFS= read -r directory; do
            args+=("--extra-arg=-isystem$directory")
        done <<<"$windows_includes"
        ;;
    # RegisterBenchmark hands the object it makes with `new` to Google
    # Benchmark's registry, which the analyzer cannot see into, so it calls it
    # a leak; the benchmark has no `new` of its own.
    bench/walk_cost.cpp) args+=(--checks=-clang-analyzer-cplusplus.NewDeleteLeaks) ;;
    esac
    clang-tidy "${args[@]}" "$1"
}
export -f tidy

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
printf '%s\0' "${pairs[@]}" | xargs -0 -n 2 -P "$jobs" bash -c 'set -euo pipefail; tidy "$1" "$2"' _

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
