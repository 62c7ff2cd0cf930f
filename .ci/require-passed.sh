#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the named tests of a build and fails unless CTest reports each as
# passed. A test skipped for want of a tool or a library mode is no failure to
# CTest, but it is to a host that has them: the tests that see a stale
# iterator are skipped where nothing here can see it, and must not be where
# something can.
# Usage: .ci/require-passed.sh BUILD_DIR CONFIG TEST...
set -euo pipefail
(($# >= 3)) || { echo "usage: $0 BUILD_DIR CONFIG TEST..." >&2; exit 2; }
build=$1 config=$2
shift 2
names=$(IFS='|' && echo "$*")
# A failing test fails here too; its output is CTest's.
log=$(ctest --test-dir "$build" -C "$config" -R "^($names)\$" --output-on-failure --no-tests=error) ||
    { printf '%s\n' "$log"; exit 1; }
printf '%s\n' "$log"
for name in "$@"; do
    # CTest's line for a test that ran and passed: "Test #N: NAME .... Passed".
    grep -Eq "Test +#[0-9]+: ${name} \.* *Passed" <<<"$log" || {
        echo "require-passed.sh: $name did not pass in $build ($config): it was skipped or not run" >&2
        exit 1
    }
done
