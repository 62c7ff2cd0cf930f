# SPDX-License-Identifier: MIT
# doc/development.md's table of presets: each configure preset of
# CMakePresets.json that a developer can choose, and its name for people.
# Usage: jq -r -f .ci/docs/presets-table.jq CMakePresets.json
"| preset | what it is |",
"|---|---|",
(.configurePresets[] | select(.hidden != true) |
    if (.displayName // "") == "" then error("the preset \(.name) has no displayName") else . end |
    "| `\(.name)` | \(.displayName) |")
