#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that doc/development.md's check map names every script and preset
# .ci/run calls as a step, and that each row names something .ci/run calls.
# What the other pages show is run by .ci/check-docs.sh.
# Usage: .ci/check-doc-quotes.sh
set -euo pipefail
(($# == 0)) || { echo "usage: $0" >&2; exit 2; }
cd "$(dirname "${BASH_SOURCE[0]}")/.."

failed=false
# Every script and preset .ci/run calls as a step has its row in the check
# map; the two it uses itself, to read the README and to run the steps, none.
map=$(awk '/^## The check map$/ { in_map = 1; next } in_map && /^## / { exit } in_map && /^\|/' doc/development.md)
scripts=$(grep -oE '(\.ci|packaging|bench)/[a-z-]+\.sh' .ci/run | grep -vxE '\.ci/(print-readme-command|step)\.sh' |
    sort -u | xargs -n 1 basename)
presets=$(sed -n 's/^for preset in \(.*\); do$/\1/p' .ci/run)
for check in $scripts $presets; do
    grep -qE "(\`|/)$check\`" <<<"$map" ||
        { echo "check-doc-quotes.sh: doc/development.md's check map has no row for $check, which .ci/run calls" >&2; failed=true; }
done
# And the first thing each row names is something .ci/run calls, so that no
# row outlives its step.
while IFS= read -r first; do
    grep -qF -- "$first" .ci/run ||
        { echo "check-doc-quotes.sh: doc/development.md's check map has a row for $first, which .ci/run does not call" >&2; failed=true; }
done < <(awk -F'|' 'NR > 2 { if (match($2, /`[^`]+`/)) print substr($2, RSTART + 1, RLENGTH - 2) }' <<<"$map")

if $failed; then
    exit 1
fi
echo "check-doc-quotes.sh: the check map has a row for each step .ci/run calls, and no other"
