#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the links of the README and the pages in doc/ with remark-validate-links
# (pinned in .ci/package-lock.json): every relative link must name a file that is
# there, and every #anchor a heading, in the same page or another. A broken
# link fails the check, and is named with its file and line.
# With --installed DIR it checks an installed copy instead (DIR/README.md and
# DIR/doc/*.md), where only the pages and pictures are: there only links to
# those must resolve.
# Usage: .ci/docs/check-links.sh [--installed DOC_DIR]
set -euo pipefail
sources=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
root=$sources
options="repository:false"
if [[ "${1:-}" == --installed ]]; then
    (($# == 2)) || { echo "usage: $0 [--installed DOC_DIR]" >&2; exit 2; }
    root=$(cd "$2" && pwd)
    # Skipped: every path that is not a page or a picture, anchor or not.
    options+=",skipPathPatterns:['^(?!.*\\\\.(md|svg)(#.*)?\$)']"
fi

tools=$sources/.ci
# The locked versions, which .ci/node-packages.sh installs.
"$tools/node-packages.sh" --require

# From the tools' folder, where the plugin is found; the files may be elsewhere.
cd "$tools"
node_modules/.bin/remark --frail --quiet --no-stdout --no-config \
    --use "remark-validate-links=$options" "$root/README.md" "$root"/doc/*.md
