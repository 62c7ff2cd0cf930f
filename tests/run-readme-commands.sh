#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the README's Run and Test commands word for word, as a user would from
# a fresh clone, with each kind of generator, and checks the program's bytes.
# The sources are what git tracks (tests/copy-sources.sh), so that a file
# never added fails here too. Warnings are made errors (CXXFLAGS is
# read only when a build directory is first configured).
# Usage: tests/run-readme-commands.sh [WORK_DIR]   (default: out/readme-commands)
set -euo pipefail
# A directory given is the caller's; the default is in the source tree.
work=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../out/readme-commands}")
cd "$(dirname "${BASH_SOURCE[0]}")/.."
run_command=$(tests/readme-command.sh Run)
test_command=$(tests/readme-command.sh Test)

rm -rf "$work"
tests/copy-sources.sh "$work"

for generator in "Unix Makefiles" "Ninja" "Ninja Multi-Config"; do
    printf '\n== README: run (%s)\n' "$generator"
    rm -rf "$work/build"
    (cd "$work" && CMAKE_GENERATOR="$generator" CXXFLAGS=-Werror bash -c "$run_command")
    tests/check-output.sh "$work/build/remove-zeros"

    printf '\n== README: test (%s)\n' "$generator"
    rm -rf "$work/build"
    (cd "$work" && CMAKE_GENERATOR="$generator" CXXFLAGS=-Werror bash -c "$test_command")
done
