#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs, without recommended packages, those of .ci/steps/debian-packages.txt
# that are missing, and npm where no npm is on the PATH; with --missing it
# only prints their names, a line each. .ci/run calls it first.
# Usage: .ci/steps/install-packages.sh [--missing]   (installing needs root)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
case "${1:-}" in
"" | --missing) ;;
*) echo "usage: $0 [--missing]" >&2; exit 2 ;;
esac

# The packages' names, without the comments that say what needs each.
read -r -d '' -a packages < <(sed -e 's/#.*//' .ci/steps/debian-packages.txt) || true
((${#packages[@]} > 0)) || { echo "install-packages.sh: .ci/steps/debian-packages.txt names no package" >&2; exit 1; }

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$package")
    fi
done
# Debian packages npm apart from Node.js; a Node.js from elsewhere brings its
# own, and conflicts with Debian's.
if ! command -v npm >/dev/null; then
    missing+=(npm)
fi

if [[ "${1:-}" == --missing ]]; then
    ((${#missing[@]} == 0)) || printf '%s\n' "${missing[@]}"
    exit 0
fi
((${#missing[@]} > 0)) || exit 0
echo "install-packages.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
