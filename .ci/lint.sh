#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The static checks, with every finding an error: clang-tidy (.clang-tidy) and
# cppcheck over the sources, clang-format (.clang-format), and the licence line
# of every source and script.
# Usage: .ci/lint.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The compile commands of the clang and dynamic presets, configured and not
# built, in folders of their own: lint needs no build, and leaves the
# presets' own to them.
cmake --preset clang -B out/lint/clang >/dev/null
cmake --preset dynamic -B out/lint/dynamic >/dev/null

echo "== clang-tidy"
git ls-files 'src/*.cpp' 'tests/*.cpp' | grep -v '_windows\.cpp$' |
    xargs -P "$(nproc)" -n 1 clang-tidy -p out/lint/clang --quiet --warnings-as-errors='*'
# The step-table tracer is built by its script alone, so it has no entry there.
clang-tidy --quiet --warnings-as-errors='*' .ci/step_table.cpp -- -std=c++20 -I src -I tests

echo "== cppcheck"
# GoogleTest's parameterised cases read their struct members through macros
# that cppcheck does not follow, so it calls those members unused.
cppcheck --project=out/lint/dynamic/compile_commands.json --library=googletest \
    --enable=warning,style,performance,portability --inline-suppr --error-exitcode=1 -q \
    --suppress=missingIncludeSystem --suppress='unusedStructMember:tests/*'

echo "== clang-format"
git ls-files -z '*.cpp' '*.hpp' '*.c' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "== licence lines"
for file in $(git ls-files '*.cpp' '*.hpp' '*.c' '*.h' '*.sh' '*.cmake' '*.mjs' '*.yml' 'CMakeLists.txt' '*/CMakeLists.txt' .ci/run .gitattributes doc/remove-zeros.1); do
    head -n 2 "$file" | grep -q 'SPDX-License-Identifier: MIT' || { echo "lint.sh: $file has no SPDX-License-Identifier line" >&2; exit 1; }
done
