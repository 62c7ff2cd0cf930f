#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the packages of the README's build as a user would make them: copies
# what git tracks into WORK_DIR, runs the README's Run command there (after a
# first configure with the CMake options given, if any, as a distributor's
# -DREMOVE_ZEROS_STATIC=OFF), then packaging/check.sh on that build. With
# --umask, the whole of it runs under that umask instead of the caller's.
# Usage: packaging/check-readme-build.sh [--umask MASK] WORK_DIR [CMAKE_OPTION...]
set -euo pipefail
if [[ "${1:-}" == --umask ]]; then
    (($# >= 2)) || { echo "usage: $0 [--umask MASK] WORK_DIR [CMAKE_OPTION...]" >&2; exit 2; }
    umask "$2"
    shift 2
fi
(($# >= 1)) || { echo "usage: $0 [--umask MASK] WORK_DIR [CMAKE_OPTION...]" >&2; exit 2; }
work=$(realpath -m "$1")
shift
cd "$(dirname "${BASH_SOURCE[0]}")/.."
run_command=$(.ci/print-readme-command.sh Run)

rm -rf "$work"
.ci/copy-tracked-files.sh "$work"
cd "$work"
if (($# > 0)); then
    cmake -S . -B build "$@" >/dev/null
fi
bash -c "$run_command" >/dev/null
packaging/check.sh build
