#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the README's build as a user would: copies what git tracks into
# WORK_DIR and runs the README's Run command there, leaving WORK_DIR/build.
# CMake options given (a distributor's -DREMOVE_ZEROS_STATIC=OFF, say) go to
# a first configure, which the Run command then keeps. The checks of the
# default build, the packages and the start-up benchmark all take this one
# build instead of making their own.
# Usage: .ci/steps/make-readme-build.sh WORK_DIR [CMAKE_OPTION...]
set -euo pipefail
(($# >= 1)) || { echo "usage: $0 WORK_DIR [CMAKE_OPTION...]" >&2; exit 2; }
work=$(realpath -m "$1")
shift
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
run_command=$(.ci/print-readme-command.sh Run)

# Only a directory this script made is removed: a marker says which.
if [[ -e "$work" && ! -e "$work/.made-by-make-readme-build" ]]; then
    echo "make-readme-build.sh: $work is there, and was not made by this script: name a new directory" >&2
    exit 1
fi
rm -rf "$work"
.ci/copy-tracked-files.sh "$work"
touch "$work/.made-by-make-readme-build"
cd "$work"
if (($# > 0)); then
    cmake -S . -B build "$@" >/dev/null
fi
bash -c "$run_command" >/dev/null
