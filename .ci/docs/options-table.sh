#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints doc/building.md's table of the build's options, as Markdown, from the
# calls that define them in the project's CMake files: each option(), each
# set(... CACHE ...) that is not forced, and each find_program() with a DOC;
# its name, its default and its help text, as cmake-gui shows it.
# Usage: .ci/docs/options-table.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
# The project's own files, not those of the projects that tools and tests
# make of their own.
files=$(git ls-files CMakeLists.txt '*/CMakeLists.txt' 'cmake/*.cmake' |
    grep -v -e '^\.ci/' -e '^tests/parent_project/' -e '^bench/floors/')
[[ -n "$files" ]] || { echo "options-table.sh: git tracks no CMake file" >&2; exit 1; }
mapfile -t files <<<"$files"
rows=$(perl -0777 -ne '
    while (/\boption\(\s*(\w+)\s+"([^"]*)"\s+(\w+)\s*\)/g) { print "| `$1` | `$3` | $2 |\n" }
    while (/\bset\(\s*(\w+)\s+"([^"]*)"\s+CACHE\s+(?!INTERNAL)\w+\s+"([^"]*)"\s*\)/g) {
        print "| `$1` | ", ($2 eq "" ? "empty" : "`$2`"), " | $3 |\n" }
    while (/\bfind_program\(\s*(\w+)\s+\w+\s+DOC\s+"([^"]*)"\s*\)/g) { print "| `$1` | found on `PATH` | $2 |\n" }
' "${files[@]}")
[[ -n "$rows" ]] || { echo "options-table.sh: the CMake files define no option" >&2; exit 1; }
printf '%s\n' "| option | default | what it does |" "|---|---|---|" "$rows"
