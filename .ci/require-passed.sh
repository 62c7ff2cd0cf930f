#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails unless CTest reports as passed every test of BUILD_DIR that carries
# each LABEL, and unless some test carries it. A test skipped for want of a
# tool or a library mode is no failure to CTest, but it is to a host that has
# them: the witnesses, labelled witness-KIND in tests/CMakeLists.txt, are
# skipped where nothing there can see a stale iterator, and must not be where
# something can.
# It runs those tests in CONFIG and reads CTest's JUnit report of them; with
# --log it reads instead what a CTest run of them already printed. With
# --list it prints the names of the tests that carry LABEL, a line each.
# Needs jq, which reads CTest's listing.
# Usage: .ci/require-passed.sh BUILD_DIR CONFIG LABEL...
#        .ci/require-passed.sh --log CTEST_OUTPUT BUILD_DIR CONFIG LABEL...
#        .ci/require-passed.sh --list BUILD_DIR CONFIG LABEL
set -euo pipefail
usage() {
    echo "usage: $0 BUILD_DIR CONFIG LABEL... | --log CTEST_OUTPUT BUILD_DIR CONFIG LABEL... | --list BUILD_DIR CONFIG LABEL" >&2
    exit 2
}
mode=run log=""
case "${1:-}" in
--log) (($# >= 5)) || usage; mode=log log=$2; shift 2 ;;
--list) (($# == 4)) || usage; mode=list; shift ;;
*) (($# >= 3)) || usage ;;
esac
build=$1 config=$2
shift 2
fail() {
    echo "require-passed.sh: $*" >&2
    exit 1
}

# The tests that carry LABEL, from CTest's listing as JSON.
labelled() { # LABEL
    local listed
    listed=$(ctest --test-dir "$build" -C "$config" --show-only=json-v1 -L "^$1\$") ||
        fail "ctest could not list the tests of $build"
    jq -r '.tests[].name' <<<"$listed" || fail "jq read no tests from CTest's listing of $build"
}

declare -A names=()
for label in "$@"; do
    found=$(labelled "$label")
    [[ -n "$found" ]] || fail "no test of $build carries the label $label"
    names[$label]=$found
done
if [[ "$mode" == list ]]; then
    printf '%s\n' "${names[$1]}"
    exit 0
fi

if [[ "$mode" == run ]]; then
    report=$(mktemp)
    trap 'rm -f "$report"' EXIT
    labels=$(IFS='|' && echo "$*")
    # A failing test fails here too; its output is CTest's.
    ctest --test-dir "$build" -C "$config" -L "^($labels)\$" --output-on-failure --no-tests=error \
        --output-junit "$report" || fail "a test that $build must pass in $config failed"
fi
for label in "$@"; do
    while IFS= read -r name; do
        if [[ "$mode" == run ]]; then
            # JUnit's case for a test that ran: status="run" (a skipped one is "notrun").
            grep -F "<testcase name=\"$name\" " "$report" | grep -qF 'status="run"'
        else
            # CTest's line for a test that ran and passed: "Test #N: NAME .... Passed".
            grep -Eq "Test +#[0-9]+: ${name} \.* *Passed" "$log"
        fi || fail "$name, labelled $label, did not pass in $build ($config): it was skipped or not run"
    done <<<"${names[$label]}"
done
echo "require-passed.sh: each test labelled $* passed in $build ($config)"
