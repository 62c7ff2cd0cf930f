#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the README's Run and Test commands word for word, as a user would from
# a fresh clone, with each kind of generator, and checks the program's bytes.
# The clone is made as Git for Windows makes it, with core.autocrlf=true, of
# what git tracks as it stands in the working tree (.ci/steps/check-autocrlf-clone.sh,
# which fails at a carriage return there), so that a file never added fails
# here too. With .gitattributes' rule its bytes are a plain clone's; the
# scripts this one runs are the clone's own. Warnings are made errors
# (CXXFLAGS is read only when a build directory is first configured). Each
# --require LABEL fails the run unless CTest reports every test labelled so
# as passed (.ci/require-passed.sh), on a host that has what they need, as
# CI's has. A host without cppcheck, say, leaves witness-cppcheck out.
# Usage: .ci/steps/check-readme-commands.sh [--require LABEL]... [WORK_DIR]
#        (WORK_DIR defaults to out/readme-commands)
set -euo pipefail
required=()
while [[ "${1:-}" == --require ]]; do
    (($# >= 2)) || { echo "check-readme-commands.sh: --require needs a label" >&2; exit 2; }
    required+=("$2")
    shift 2
done
die() {
    echo "check-readme-commands.sh: $*" >&2
    exit 1
}
# A directory given is the caller's; the default is in the source tree.
work=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../../out/readme-commands}")
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

# Only a directory this script made is removed: a marker says which.
if [[ -e "$work" && ! -e "$work/.made-by-check-readme-commands" ]]; then
    die "$work is there, and was not made by this script: name a new directory"
fi
rm -rf "$work"
.ci/steps/check-autocrlf-clone.sh "$work"
touch "$work/.made-by-check-readme-commands"
cd "$work"
run_command=$(.ci/print-readme-command.sh Run)
test_command=$(.ci/print-readme-command.sh Test)

for generator in "Unix Makefiles" "Ninja" "Ninja Multi-Config"; do
    printf '\n== README: run (%s)\n' "$generator"
    rm -rf "$work/build"
    CMAKE_GENERATOR="$generator" CXXFLAGS=-Werror bash -c "$run_command"
    .ci/check-output.sh "$work/build/remove-zeros"

    printf '\n== README: test (%s)\n' "$generator"
    rm -rf "$work/build"
    log="$work/test-command.log"
    # The log is kept outside build/, which each command starts without.
    if ! (CMAKE_GENERATOR="$generator" CXXFLAGS=-Werror bash -c "$test_command") 2>&1 |
        tee "$log"; then
        if grep -q '^No tests were found' "$log"; then
            die "the README's test command ran no test ($generator)"
        fi
        die "the README's test command failed ($generator)"
    fi
    if ((${#required[@]} > 0)); then
        .ci/require-passed.sh --log "$log" "$work/build" Release "${required[@]}" ||
            die "the README's test command did not pass what it must ($generator)"
    fi
done
