# SPDX-License-Identifier: MIT
# Sourced by .ci/run: the step function that runs each check, the pair that
# runs a sequence of steps in the background and joins it, and what stops a
# run that is interrupted.
#
# With REMOVE_ZEROS_CI_KEEP_GOING=1 every step runs, a failed one or not, and
# the run ends by naming each that failed: how a planted fault shows which
# steps see it.
keep_going=${REMOVE_ZEROS_CI_KEEP_GOING:-0}
failed_steps=()

# Runs one step: LIMIT (seconds) NAME COMMAND [ARGUMENT...]. Each step has a
# time limit, so that a hang ends with the step named, long before the CI
# service's own limit, where it would end with nothing said. No limit is near
# what its step takes (doc/development.md has each step's time), and a hang
# ends within about half an hour, well inside CI's 90 minutes. timeout stops
# the command's whole process group: CMake, Ninja, CTest and the tests alike.
# It is waited for in the background so that an interrupt, which the
# terminal sends to this script's group and not to timeout's, still stops it.
step_pid=""
step() {
    local limit=$1 name=$2 started=$SECONDS status=0
    shift 2
    printf '\n==== %s (at %d s, limit %d s)\n' "$name" "$SECONDS" "$limit"
    timeout -k 30 "$limit" "$@" &
    step_pid=$!
    wait "$step_pid" || status=$?
    step_pid=""
    if ((status != 0)); then
        if ((status == 124 || status == 137)) && ((SECONDS - started >= limit)); then
            echo ".ci/run: '$name' did not finish within $limit s, and was stopped" >&2
        else
            echo ".ci/run: '$name' failed (exit status $status)" >&2
        fi
        if [[ "$keep_going" == 1 ]]; then
            failed_steps+=("$name")
        else
            exit 1
        fi
    fi
}

# in_background LOG FUNCTION: runs the steps FUNCTION calls beside the steps
# that follow it, its output held in LOG until join_background prints it, so
# that the two never interleave. Each build leaves a core idle while it
# configures, links and runs its tests; two side by side fill that time.
lane_pid="" lane_log=""
in_background() {
    lane_log=$1
    (
        lane_pid=""
        failed_steps=()
        trap stop_step INT TERM
        "$2"
        printf '%s\n' "${failed_steps[@]}" >"$lane_log.failed"
    ) >"$lane_log" 2>&1 &
    lane_pid=$!
}
# Waits for the steps in the background, prints what they wrote, and counts
# their failures with the others; without REMOVE_ZEROS_CI_KEEP_GOING, one of
# them failed, named in what was printed, and so does the run.
join_background() {
    local status=0 name
    printf '\n==== waiting for the steps in the background (at %d s)\n' "$SECONDS"
    wait "$lane_pid" || status=$?
    lane_pid=""
    cat "$lane_log"
    if [[ -f "$lane_log.failed" ]]; then
        while IFS= read -r name; do
            [[ -z "$name" ]] || failed_steps+=("$name")
        done <"$lane_log.failed"
    fi
    ((status == 0)) || exit 1
}
# Stops the steps in the background, as when the run ends early.
stop_background() {
    if [[ -n "$lane_pid" ]]; then
        kill -TERM "$lane_pid" 2>/dev/null || true
        wait "$lane_pid" 2>/dev/null || true
        lane_pid=""
    fi
}

stop_step() {
    if [[ -n "$step_pid" ]]; then
        kill -TERM "$step_pid" 2>/dev/null || true
        wait "$step_pid" 2>/dev/null || true
    fi
    stop_background
    exit 130
}
trap stop_step INT TERM

# Names each failed step, if any, and ends the run so.
finish_steps() {
    if ((${#failed_steps[@]} > 0)); then
        printf '\n==== the steps that failed (at %d s):\n' "$SECONDS"
        printf '  %s\n' "${failed_steps[@]}"
        exit 1
    fi
    printf '\n==== all checks passed (at %d s)\n' "$SECONDS"
}
