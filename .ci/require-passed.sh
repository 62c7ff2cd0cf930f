#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails unless CTest reports each named test as passed. A test skipped for
# want of a tool or a library mode is no failure to CTest, but it is to a
# host that has them: the tests that see a stale iterator are skipped where
# nothing there can see it, and must not be where something can.
# It runs the tests of BUILD_DIR in CONFIG, or, with --log, reads what a
# CTest run already printed.
# Usage: .ci/require-passed.sh BUILD_DIR CONFIG TEST...
#        .ci/require-passed.sh --log CTEST_OUTPUT TEST...
set -euo pipefail
usage="usage: $0 BUILD_DIR CONFIG TEST... | --log CTEST_OUTPUT TEST..."
if [[ "${1:-}" == --log ]]; then
    (($# >= 3)) || { echo "$usage" >&2; exit 2; }
    where=$2
    log=$(cat "$2")
    shift 2
else
    (($# >= 3)) || { echo "$usage" >&2; exit 2; }
    where="$1 ($2)"
    names=$(IFS='|' && echo "${*:3}")
    # A failing test fails here too; its output is CTest's.
    log=$(ctest --test-dir "$1" -C "$2" -R "^($names)\$" --output-on-failure --no-tests=error) ||
        { printf '%s\n' "$log"; exit 1; }
    printf '%s\n' "$log"
    shift 2
fi
for name in "$@"; do
    # CTest's line for a test that ran and passed: "Test #N: NAME .... Passed".
    grep -Eq "Test +#[0-9]+: ${name} \.* *Passed" <<<"$log" || {
        echo "require-passed.sh: $name did not pass in $where: it was skipped or not run" >&2
        exit 1
    }
done
