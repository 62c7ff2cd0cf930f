#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program and the three packages twice with Debian's reprotest,
# varying between the two builds everything it can vary here, and fails on
# any difference, printing diffoscope's report of it.
# Usage: .ci/steps/check-reproducible.sh BUILD_COMMAND
#   e.g. .ci/steps/check-reproducible.sh 'cmake -S . -B build && cmake --build build --config Release'
# The sources are the working tree's git-tracked files. SOURCE_DATE_EPOCH is
# the last commit's time unless it is set. Needs reprotest, diffoscope,
# faketime and disorderfs, and the package tools that cpack calls.
set -euo pipefail
[[ $# -eq 1 ]] || {
    echo "usage: $0 BUILD_COMMAND" >&2
    exit 2
}
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH

sources=$(mktemp -d)
trap 'rm -rf "$sources"' EXIT
.ci/copy-tracked-files.sh "$sources"

# The packages are made with umask 022, as dpkg-buildpackage does: the .deb's
# ar members carry the modes of CPack's own temporary files. The build itself
# gets reprotest's umask.
package='cd build && umask 022 && cpack -G "DEB;TGZ;RPM" >/dev/null'

# Everything but user_group, which needs sudo and a second account to build as.
reprotest --vary=-user_group --source-root "$sources" \
    "$1 && $package" \
    'build/remove-zeros build/*.deb build/*.tar.gz build/*.rpm'
