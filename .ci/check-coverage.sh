#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reports the line coverage of src/ from the coverage preset's build, and fails
# below 100% or when a file of src/ is missing from the report.
# Usage: .ci/check-coverage.sh [BUILD_DIR]   (default: out/coverage, after
#        `cmake --workflow --preset coverage`)
set -euo pipefail
build=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../out/coverage}")
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# The end-to-end tests are the only ones that run main.cpp; should the program
# they start lose its instrumentation, its file would drop out of the report
# and the figure would be of a smaller total. So every file must be there.
report=$(gcovr --root . --filter 'src/' --exclude-throw-branches --fail-under-line 100 \
    --print-summary "$build")
printf '%s\n' "$report"
for file in $(git ls-files 'src/*.cpp' 'src/*.hpp'); do
    grep -q "^$file " <<<"$report" || { echo "check-coverage.sh: $file is missing from the report" >&2; exit 1; }
done
