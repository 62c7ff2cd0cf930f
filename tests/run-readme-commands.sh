#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the README's Run and Test commands word for word, as a user would from
# a fresh clone, with each kind of generator, and checks the program's bytes.
# The sources are what git tracks, as they stand in the working tree, so that
# a file never added fails here too. Warnings are made errors (CXXFLAGS is
# read only when a build directory is first configured).
# Usage: tests/run-readme-commands.sh [WORK_DIR]   (default: out/readme-commands)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
work=$(realpath -m "${1:-out/readme-commands}")
run_command=$(tests/readme-command.sh Run)
test_command=$(tests/readme-command.sh Test)

rm -rf "$work"
mkdir -p "$work"
git ls-files -z | tar --null -T - -c | tar -x -C "$work"

for generator in "Unix Makefiles" "Ninja" "Ninja Multi-Config"; do
    printf '\n== README: run (%s)\n' "$generator"
    rm -rf "$work/build"
    (cd "$work" && CMAKE_GENERATOR="$generator" CXXFLAGS=-Werror bash -c "$run_command")
    tests/check-output.sh "$work/build/remove-zeros"

    printf '\n== README: test (%s)\n' "$generator"
    rm -rf "$work/build"
    (cd "$work" && CMAKE_GENERATOR="$generator" CXXFLAGS=-Werror bash -c "$test_command")
done
