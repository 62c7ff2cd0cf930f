# SPDX-License-Identifier: MIT
# doc/platforms.md's table of platforms, from CMakePresets.json: the rows of
# its vendor field, in order. A row checked in CI names the presets that
# check it, each one CI runs; the cross-built row lists the processor of each
# preset that inherits linux-cross. A row that says CI and names no preset
# fails, as does a preset CI leaves out or a cross-built one with no processor.
# Usage: jq -r -f .ci/docs/platforms-table.jq CMakePresets.json
[.workflowPresets[] | select(.vendor["remove-zeros"].leftOutOfCI == null) | .name] as $in_ci
| def ran_by_ci: if IN($in_ci[]) then . else error("CI runs no workflow preset \(.)") end;
[.configurePresets[] | select(.hidden != true and ([.inherits] | flatten | index("linux-cross")))
    | .name |= ran_by_ci
    | .vendor["remove-zeros"].processor // error("the cross-built preset \(.name) names no processor")] as $processors
| "| platform | how it is checked |",
"|---|---|",
(.vendor["remove-zeros"].platforms[]
    | if .crossBuilt then
        if ($processors | length) == 0 then error("no preset inherits linux-cross") else . end
        | .platform += " " + ($processors | join(", "))
      elif .presets then .presets[] |= ran_by_ci
      elif .how | test("\\bCI\\b") then error("the platform \(.platform) is checked in CI, it says, by no preset")
      else . end
    | "| \(.platform) | \(.how) |")
