#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reports the line coverage of src/ from the coverage preset's build, and fails
# below 100% or when a file of src/ is missing from the report. The report,
# with the lines that no test ran, is printed either way.
# Usage: .ci/steps/check-coverage.sh [BUILD_DIR]   (default: out/coverage, after
#        `cmake --workflow --preset coverage`)
set -euo pipefail
build=$(realpath -m "${1:-$(dirname "${BASH_SOURCE[0]}")/../../out/coverage}")
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

# A git that fails or lists nothing would leave nothing to look for.
sources=$(git ls-files -- 'src/*.cpp' 'src/*.hpp') ||
    { echo "check-coverage.sh: git ls-files failed" >&2; exit 1; }
[[ -n "$sources" ]] || { echo "check-coverage.sh: git tracks no source in src/" >&2; exit 1; }
mapfile -t sources <<<"$sources"

status=0
report=$(gcovr --root . --filter 'src/' --exclude-throw-branches --fail-under-line 100 \
    --print-summary "$build") || status=$?
printf '%s\n' "$report"
if ((status != 0)); then
    echo "check-coverage.sh: gcovr failed (exit status $status); its report above names, under Missing, each line no test ran" >&2
    exit 1
fi
[[ -n "$report" ]] || { echo "check-coverage.sh: gcovr printed no report" >&2; exit 1; }
# The end-to-end tests are the only ones that run main.cpp; should the program
# they start lose its instrumentation, its file would drop out of the report
# and the figure would be of a smaller total. So every file must be there.
for file in "${sources[@]}"; do
    grep -q "^$file " <<<"$report" || { echo "check-coverage.sh: $file is missing from the report" >&2; exit 1; }
done
echo "check-coverage.sh: every line of the ${#sources[@]} files of src/ ran in some test"
