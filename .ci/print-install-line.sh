#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints doc/building.md's install line for apt (Debian and Ubuntu) or for
# Homebrew, word for word, from its Prerequisites, so that what checks them
# runs exactly what users copy.
# Usage: .ci/print-install-line.sh apt|brew
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
case "${1:-}" in
apt) pattern='sudo apt-get update && sudo apt-get install .*' ;;
brew) pattern='brew install .*' ;;
*) echo "usage: $0 apt|brew" >&2; exit 2 ;;
esac
prerequisites=$(awk '/^## / { inside = ($0 == "## Prerequisites"); next } inside' doc/building.md)
grep -x -- "$pattern" <<<"$prerequisites" ||
    { echo "print-install-line.sh: doc/building.md's Prerequisites have no $1 line" >&2; exit 1; }
