#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command and checks that it succeeds and writes exactly the program's
# two lines (tests/expected-output.txt) on standard output; with --crlf, with
# each line feed as CR LF, as a Windows program writes them in text mode.
# Usage: .ci/check-output.sh [--crlf] COMMAND [ARGUMENT...]
set -euo pipefail
expected_file="$(dirname "${BASH_SOURCE[0]}")/../tests/expected-output.txt"
crlf=false
if [[ "${1:-}" == --crlf ]]; then
    crlf=true
    shift
fi
(($# > 0)) || { echo "usage: $0 [--crlf] COMMAND [ARGUMENT...]" >&2; exit 2; }

# Empty, it would pass a program that writes nothing.
[[ -s "$expected_file" ]] || { echo "check-output.sh: $expected_file is missing or empty" >&2; exit 1; }
expected=$(cat "$expected_file" && printf x)
expected=${expected%x}
if $crlf; then
    expected=${expected//$'\n'/$'\r\n'}
fi
actual=$("$@" && printf x) || { echo "check-output.sh: $* failed" >&2; exit 1; }
actual=${actual%x}
if [[ "$actual" != "$expected" ]]; then
    echo "check-output.sh: $* wrote other bytes than expected:" >&2
    printf '%s' "$actual" | od -c | head -20 >&2
    exit 1
fi
