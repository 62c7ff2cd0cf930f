#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the command in the first sh block of a section of README.md, word for
# word, so that scripts run exactly what users read.
# Usage: .ci/print-readme-command.sh Run|Test
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
command=$(awk -v heading="## $1" '
    $0 == heading { in_section = 1; next }
    in_section && /^```sh$/ { in_block = 1; next }
    in_block { print; exit }
' README.md)
[[ -n "$command" ]] || { echo "print-readme-command.sh: README.md has no command under '## $1'" >&2; exit 1; }
printf '%s\n' "$command"
