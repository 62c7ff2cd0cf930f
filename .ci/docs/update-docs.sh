#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Rewrites, in the working tree, all that the docs show and CI compares: the
# walks' pictures (.ci/docs/check-walk-pictures.sh --update), the step-through
# page (.ci/docs/check-page.sh --update), every generated region, and every
# output block of the README and doc/ whose program now prints otherwise
# (.ci/docs/check-docs.sh --update). It first runs what they show: every wrong
# walk, planted in turn (.ci/wrong-walks/plant-wrong-walks.sh), for the wrong
# walks' table and the README's Try it and Try next; then it traces every walk
# under gdb (.ci/docs/trace-walks.sh), for the pictures, the page and the
# README's step table.
# Then: read the diff, and commit.
# It prints each file it changed, and exits 0 whether it changed any or not;
# non-zero only where something it runs fails. What it writes depends on the
# toolchain (GCC 12's messages, cppcheck's line numbers): run it on Debian 12,
# the system CI runs on; elsewhere it says so.
# Usage: bash .ci/docs/update-docs.sh [WORK_DIR]   (default: out/update-docs)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
work=$(realpath -m "${1:-out/update-docs}")

system=$( (. /etc/os-release && echo "${ID:-} ${VERSION_ID:-}") 2>/dev/null || true)
if [[ "$system" != "debian 12" ]]; then
    echo "update-docs.sh: this is not Debian 12 (${system:-no /etc/os-release}): what it writes may differ from" \
        "what CI, on Debian 12, compares" >&2
fi

# Each file that may change, and its digest now.
docs() { git ls-files -co --exclude-standard -- README.md 'doc/*.md' 'doc/*.svg' 'doc/*.html' 'doc/wrong-walks/*.svg'; }
before=$(docs | xargs -r sha256sum)

mkdir -p "$work"
# The docs' checks run Node's tools, installed here as in CI.
.ci/node-packages.sh >"$work/node-packages.log" 2>&1 ||
    { cat "$work/node-packages.log" >&2; echo "update-docs.sh: Node's packages did not install" >&2; exit 1; }
echo "update-docs.sh: planting every wrong walk (a few minutes)"
.ci/wrong-walks/plant-wrong-walks.sh "$work/wrong-walks" >"$work/wrong-walks.log" ||
    { cat "$work/wrong-walks.log" >&2; echo "update-docs.sh: the wrong walks' run failed" >&2; exit 1; }
.ci/docs/trace-walks.sh "$work/wrong-walks" "$work/traces"
.ci/docs/check-walk-pictures.sh --update "$work/traces" "$work/walk-pictures"
.ci/docs/check-page.sh --update "$work/traces" "$work/page"
.ci/docs/check-docs.sh --update --wrong-walks "$work/wrong-walks" --traces "$work/traces" "$work/check-docs" \
    >"$work/check-docs.log" 2>&1 ||
    { cat "$work/check-docs.log" >&2; echo "update-docs.sh: the docs' check failed where no rewrite mends it" >&2; exit 1; }

after=$(docs | xargs -r sha256sum)
# diff exits 1 where the lists differ, which is what is asked.
differences=$(diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") || true)
changed=$(sed -n 's/^> [0-9a-f]*  //p' <<<"$differences" | sort -u)
removed=$(sed -n 's/^< [0-9a-f]*  //p' <<<"$differences" | sort -u)
gone=$(comm -23 <(printf '%s\n' "$removed") <(docs | sort) | sed '/^$/d')
if [[ -z "$changed$gone" ]]; then
    echo "update-docs.sh: nothing to change: the docs show what CI will compare"
    exit 0
fi
[[ -z "$changed" ]] || sed 's/^/update-docs.sh: rewrote /' <<<"$changed"
[[ -z "$gone" ]] || sed 's/^/update-docs.sh: removed /' <<<"$gone"
echo "update-docs.sh: read the diff (git diff), add what is new (git status), and commit"
