#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Node.js packages that .ci/package-lock.json pins, the one
# place that runs npm ci: CI's node-packages step (which every step that runs
# Node's tools requires) and .ci/docs/update-docs.sh call it. It installs only
# where the lockfile or package.json changed since the last install, into a
# fresh directory, out/node-packages/DIGEST/node_modules, and then swaps the
# link .ci/node_modules over to it in one rename: a run beside it reads the
# old packages or the new, never half of either. Two at once take turns.
# The packages of an earlier lockfile stay, to be linked again if it comes
# back, until out/ is cleared.
# With --require it installs nothing, and fails, saying what to run, unless
# the packages of the lockfile as it is now are in place: the scripts that
# run Node's tools call it so.
# Usage: .ci/node-packages.sh [--require]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
case "${1:-}" in
"" | --require) ;;
*) echo "usage: $0 [--require]" >&2; exit 2 ;;
esac
store=out/node-packages
link=.ci/node_modules
digest=$(cat .ci/package.json .ci/package-lock.json | sha256sum | cut -c 1-16)
# Relative, so that a copy of the tree keeps working.
target=../$store/$digest/node_modules

installed() { [[ -L "$link" && "$(readlink "$link")" == "$target" && -d "$link/.bin" ]]; }

if [[ "${1:-}" == --require ]]; then
    installed && exit 0
    echo "node-packages.sh: .ci/node_modules is not what .ci/package-lock.json pins; bash .ci/node-packages.sh" \
        "installs it (CI's node-packages step does)" >&2
    exit 1
fi

mkdir -p "$store"
exec 9>"$store/.lock"
flock 9
installed && exit 0

# A directory of the store is whole: it is renamed there once installed.
if [[ ! -d "$store/$digest" ]]; then
    fresh=$(mktemp -d "$store/.installing.XXXXXX") && chmod 755 "$fresh"
    trap 'rm -rf "$fresh"' EXIT
    cp .ci/package.json .ci/package-lock.json "$fresh/"
    echo "node-packages.sh: installing what .ci/package-lock.json pins ($digest)"
    (cd "$fresh" && npm ci --no-audit --no-fund --loglevel=error >&2)
    [[ -d "$fresh/node_modules/.bin" ]] || { echo "node-packages.sh: npm ci installed no tools" >&2; exit 1; }
    mv -T "$fresh" "$store/$digest"
fi
# A directory left by an older npm ci in place of the link goes first.
if [[ -e "$link" && ! -L "$link" ]]; then
    mv "$link" "$(mktemp -d "$store/.replaced.XXXXXX")/"
fi
# Made beside the packages, and renamed into place over the old link.
ln -sfn "$target" "$store/.link.new"
mv -T "$store/.link.new" "$link"
echo "node-packages.sh: .ci/node_modules is the packages of $digest"
