#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes DIR what a fresh clone is to a reader's git commands (log, diff,
# checkout): a copy of what git tracks (.ci/copy-tracked-files.sh), made a
# repository of one commit, dated as HEAD is, so that `git log -1` there
# gives the date a clone of HEAD would.
# Usage: .ci/docs/fresh-clone.sh DIR
set -euo pipefail
(($# == 1)) || { echo "usage: $0 DIR" >&2; exit 2; }
sources=$(dirname "${BASH_SOURCE[0]}")/../..
head_date=$(git -C "$sources" log -1 --format=%cI)
"$sources/.ci/copy-tracked-files.sh" "$1"
git -C "$1" init -q
git -C "$1" add -A -f
GIT_AUTHOR_DATE=$head_date GIT_COMMITTER_DATE=$head_date git -C "$1" -c user.name=check-docs \
    -c user.email=check-docs@example.invalid -c commit.gpgsign=false commit -q --no-verify -m "what git tracks"
