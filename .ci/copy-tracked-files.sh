#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copies the sources as a fresh clone would have them into DIR: the files git
# tracks, as they stand in the working tree, so that a file never added is
# missing there as it would be on another machine.
# Usage: .ci/copy-tracked-files.sh DIR
set -euo pipefail
(($# == 1)) || { echo "usage: $0 DIR" >&2; exit 2; }
mkdir -p "$1"
destination=$(realpath "$1")
cd "$(dirname "${BASH_SOURCE[0]}")/.."
git ls-files -z | tar --null -T - -c | tar -x -C "$destination"
