#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that doc/development.md's check map has a row for everything .ci/run
# runs, and none for anything else:
#   - each script, preset and command that a step of `.ci/run --list-steps`
#     calls is named, whole, in the first column of some row;
#   - each name in a row's first column is one of those, or, in a row marked
#     "(by hand)", a script that git tracks and .ci/run does not call;
#   - the presets the steps build are those of .ci/presets.txt, and each of
#     those is a workflow preset of CMakePresets.json.
# In the first column a script is a link to it or its path in code, and a
# preset or a command its name in code (a command's first word counts); code
# that starts with "-" is an option, and names nothing.
# Usage: .ci/check-map.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

failed=false
fail() { echo "check-map.sh: $*" >&2; failed=true; }

tracked=$(git ls-files) || { echo "check-map.sh: git ls-files failed" >&2; exit 1; }
[[ -n "$tracked" ]] || { echo "check-map.sh: git tracks no file" >&2; exit 1; }
is_tracked() { grep -qxF -- "$1" <<<"$tracked"; }

# What the steps call, from the words of their commands. A step run through
# `env VAR=VALUE...` calls what follows; one run through `bash FILE` calls
# FILE, and one through `bash -c SCRIPT` each tracked file SCRIPT names as a
# word of its own.
plan=$(bash .ci/run --list-steps) || { echo "check-map.sh: .ci/run --list-steps failed" >&2; exit 1; }
declare -A called=()    # name -> script, preset or command
declare -A called_by=() # name -> a step that calls it
step_presets=()
take_step() { # NAME WORD...
    local name=$1 words=("${@:2}") token found=false
    while [[ "${words[0]:-}" == env ]]; do
        words=("${words[@]:1}")
        while [[ "${words[0]:-}" == *=* ]]; do words=("${words[@]:1}"); done
    done
    ((${#words[@]} > 0)) || { fail "step '$name' runs no command"; return; }
    if [[ "${words[0]}" == cmake && " ${words[*]} " == *" --workflow "* ]]; then
        local i
        for ((i = 1; i + 1 < ${#words[@]}; i++)); do
            if [[ "${words[i]}" == --preset ]]; then
                called[${words[i + 1]}]=preset called_by[${words[i + 1]}]=$name
                step_presets+=("${words[i + 1]}")
                return
            fi
        done
        fail "step '$name' runs a workflow with no --preset"
    elif [[ "${words[0]}" == bash && "${words[1]:-}" == -c ]]; then
        local tokens=()
        mapfile -t tokens < <(tr -s ' \t;&|()<>"'\''' '\n' <<<"${words[2]:-}")
        for token in "${tokens[@]}"; do
            if is_tracked "$token"; then
                called[$token]=script called_by[$token]=$name
                found=true
            fi
        done
        $found || fail "step '$name' runs bash -c with no tracked script in it"
    elif [[ "${words[0]}" == bash ]] && is_tracked "${words[1]:-}"; then
        called[${words[1]}]=script called_by[${words[1]}]=$name
    elif is_tracked "${words[0]}"; then
        called[${words[0]}]=script called_by[${words[0]}]=$name
    elif [[ "${words[0]}" == */* ]]; then
        fail "step '$name' runs ${words[0]}, which git does not track"
    else
        called[${words[0]}]=command called_by[${words[0]}]=$name
    fi
}
name="" words=() steps=0
while IFS= read -r line; do
    if [[ "$line" == step$'\t'* ]]; then
        [[ -z "$name" ]] || take_step "$name" "${words[@]}"
        name=${line#step$'\t'} words=()
        steps=$((steps + 1))
    elif [[ "$line" == $'\t'* && -n "$name" ]]; then
        words+=("${line#$'\t'}")
    else
        echo "check-map.sh: .ci/run --list-steps printed a line it should not: $line" >&2
        exit 1
    fi
done <<<"$plan"
[[ -z "$name" ]] || take_step "$name" "${words[@]}"
((steps > 0)) || { echo "check-map.sh: .ci/run --list-steps listed no step" >&2; exit 1; }

# The map's rows, header and rule left out.
map=$(awk '/^## The check map$/ { in_map = 1; next } in_map && /^## / { exit } in_map && /^\|/' doc/development.md |
    tail -n +3)
[[ -n "$map" ]] || { echo "check-map.sh: doc/development.md has no check map" >&2; exit 1; }

declare -A in_map=()
rows=0
while IFS= read -r row; do
    rows=$((rows + 1))
    first=$(awk -F'|' '{ print $2 }' <<<"$row")
    names=()
    # Links name scripts, by their paths from doc/.
    while IFS= read -r target; do
        [[ -z "$target" ]] || names+=("$(realpath -m --relative-to=. "doc/$target")")
    done < <(grep -oE '\]\([^)]+\)' <<<"$first" | sed -E 's/^\]\((.*)\)$/\1/' || true)
    # Code outside the links names a script by its path, or a preset or a
    # command by its name.
    while IFS= read -r code; do
        [[ -n "$code" && "$code" != -* ]] || continue
        names+=("${code%% *}")
    done < <(sed -E 's/\[[^]]*\]\([^)]*\)//g' <<<"$first" | grep -oE '`[^`]+`' | tr -d '`' || true)
    if ((${#names[@]} == 0)); then
        fail "a row of the check map names nothing in its first column: $row"
        continue
    fi
    by_hand=false
    [[ "$first" != *"(by hand)"* ]] || by_hand=true
    for check in "${names[@]}"; do
        in_map[$check]=1
        if $by_hand; then
            is_tracked "$check" || fail "the check map has a row for $check, run by hand, which git does not track"
            [[ -z "${called[$check]:-}" ]] ||
                fail "the check map's row for $check says it runs by hand, but .ci/run's step '${called_by[$check]}' calls it"
        else
            [[ -n "${called[$check]:-}" ]] ||
                fail "the check map has a row for $check, which no step of .ci/run calls"
        fi
    done
done <<<"$map"

for check in "${!called[@]}"; do
    [[ -n "${in_map[$check]:-}" ]] ||
        fail "the check map has no row for the ${called[$check]} $check, which .ci/run's step '${called_by[$check]}' calls"
done

# The presets the steps build are the list's, and the list's are workflows.
listed=$(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' .ci/presets.txt)
[[ -n "$listed" ]] || { echo "check-map.sh: .ci/presets.txt names no preset" >&2; exit 1; }
workflows=$(jq -r '.workflowPresets[].name' CMakePresets.json)
[[ -n "$workflows" ]] || { echo "check-map.sh: CMakePresets.json has no workflow preset" >&2; exit 1; }
if [[ "$listed" != "$(printf '%s\n' "${step_presets[@]}")" ]]; then
    fail "the presets .ci/run's steps build are not .ci/presets.txt's, in its order (< the list, > the steps):"
    diff <(printf '%s\n' "$listed") <(printf '%s\n' "${step_presets[@]}") >&2 || true
fi
while IFS= read -r preset; do
    grep -qxF -- "$preset" <<<"$workflows" || fail ".ci/presets.txt names $preset, which is no workflow preset of CMakePresets.json"
done <<<"$listed"

if $failed; then
    exit 1
fi
echo "check-map.sh: the check map's $rows rows name the ${#called[@]} scripts, presets and commands of .ci/run's $steps steps, and nothing else"
