#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the Windows program of the windows preset under Wine: its bytes, with
# CR LF line ends as text mode writes them, and its status and message when
# standard output is full.
# Usage: .ci/steps/check-windows-program.sh [PROGRAM.exe]   (default: out/windows/remove-zeros.exe)
set -euo pipefail
program=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../../out/windows/remove-zeros.exe}")
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

.ci/check-output.sh --crlf cmake/wine-run.sh "$program"

status=0
message=$(cmake/wine-run.sh "$program" 2>&1 >/dev/full) || status=$?
if [[ $status -ne 1 || "$message" != $'remove-zeros: write error: No space left on device\r' ]]; then
    echo "check-windows-program.sh: a full standard output gave status $status and '$message'" >&2
    exit 1
fi
