# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by .ci/run: the step function that runs each check, the pair that
# runs a sequence of steps in the background and joins it, what stops a run
# that is interrupted, and what every run prints at its end, passed or not:
# what the steps in the background wrote, each step's time, and the verdict.
#
# With REMOVE_ZEROS_CI_KEEP_GOING=1 every step runs, a failed one or not, and
# the run ends by naming each that failed: how a planted fault shows which
# steps see it.
#
# With list_steps=1 set before a step, nothing runs: each step prints its
# name and the words of its command instead, as `.ci/run --list-steps` shows:
#   step<TAB>NAME
#   <TAB>WORD        (one line for each word of the command)
keep_going=${REMOVE_ZEROS_CI_KEEP_GOING:-0}
list_steps=${list_steps:-0}
failed_steps=()
# Each step's time, as the end of the run prints it: seconds, name, and how it
# ended where it did not pass.
step_times=()

# Runs one step: LIMIT (seconds) NAME COMMAND [ARGUMENT...]. Each step has a
# time limit, so that a hang ends with the step named, long before the CI
# service's own limit, where it would end with nothing said. No limit is near
# what its step takes (each run ends by printing every step's time), and a
# hang ends within about half an hour, well inside CI's 90 minutes. timeout
# stops the command's whole process group: CMake, Ninja, CTest and the tests
# alike. It is waited for in the background so that an interrupt, which the
# terminal sends to this script's group and not to timeout's, still stops it.
step_pid="" step_name="" step_started=0
step() {
    local limit=$1 name=$2 status=0 word
    shift 2
    if [[ "$list_steps" == 1 ]]; then
        printf 'step\t%s\n' "$name"
        for word in "$@"; do
            [[ "$word" != *$'\n'* ]] || { echo ".ci/run: a word of '$name' holds a line break" >&2; exit 1; }
            printf '\t%s\n' "$word"
        done
        return
    fi
    step_name=$name step_started=$SECONDS
    printf '\n==== %s (at %d s, limit %d s)\n' "$name" "$SECONDS" "$limit"
    timeout -k 30 "$limit" "$@" &
    step_pid=$!
    wait "$step_pid" || status=$?
    step_pid=""
    if ((status == 0)); then
        record_step_time ""
        return
    fi
    if ((status == 124 || status == 137)) && ((SECONDS - step_started >= limit)); then
        echo ".ci/run: '$name' did not finish within $limit s, and was stopped" >&2
        record_step_time "stopped at its limit"
    else
        echo ".ci/run: '$name' failed (exit status $status)" >&2
        record_step_time "failed"
    fi
    failed_steps+=("$name")
    [[ "$keep_going" == 1 ]] || exit 1
}
record_step_time() { # HOW_IT_ENDED (empty for a pass)
    step_times+=("$(printf '%5d s  %s%s' "$((SECONDS - step_started))" "$step_name" "${1:+  ($1)}")")
    step_name=""
}

# split_cores: halves the processors this run may use between the two
# sequences, at least one each: sets background_cpus and background_jobs, and
# foreground_cpus and foreground_jobs. Each sequence is then held to its own
# (taskset), since the README's `--parallel` takes no job count and the build
# tool's default would take every core.
split_cores() {
    local affinity range cpu cpus=() ranges
    affinity=$(taskset -pc $$) && affinity=${affinity##*: }
    IFS=, read -r -a ranges <<<"$affinity"
    for range in "${ranges[@]}"; do
        if [[ "$range" == *-* ]]; then
            for ((cpu = ${range%-*}; cpu <= ${range#*-}; ++cpu)); do cpus+=("$cpu"); done
        elif [[ -n "$range" ]]; then
            cpus+=("$range")
        fi
    done
    ((${#cpus[@]} > 0)) || { echo ".ci/run: taskset told no processor this run may use" >&2; exit 1; }
    background_jobs=$((${#cpus[@]} / 2 > 0 ? ${#cpus[@]} / 2 : 1))
    foreground_jobs=$((${#cpus[@]} - background_jobs > 0 ? ${#cpus[@]} - background_jobs : 1))
    # shellcheck disable=SC2034 # .ci/run, which sources this, holds each sequence to them
    background_cpus=$(IFS=, && echo "${cpus[*]:0:background_jobs}")
    # shellcheck disable=SC2034
    foreground_cpus=$(IFS=, && echo "${cpus[*]: -foreground_jobs}")
}

# in_background LOG FUNCTION: runs the steps FUNCTION calls beside the steps
# that follow it, its output held in LOG until join_background prints it, so
# that the two never interleave. Each build leaves a core idle while it
# configures, links and runs its tests; two side by side fill that time. The
# steps' times and failures go to LOG.times and LOG.failed however the
# sequence ends, for the end of the run to print.
lane_pid="" lane_log="" lane_printed=0
in_background() {
    lane_log=$1
    if [[ "$list_steps" == 1 ]]; then
        "$2"
        return
    fi
    (
        lane_pid=""
        failed_steps=()
        step_times=()
        write_lane_results() {
            if ((${#step_times[@]} > 0)); then printf '%s\n' "${step_times[@]}"; fi >"$lane_log.times"
            if ((${#failed_steps[@]} > 0)); then printf '%s\n' "${failed_steps[@]}"; fi >"$lane_log.failed"
        }
        trap write_lane_results EXIT
        trap stop_step INT TERM
        "$2"
    ) >"$lane_log" 2>&1 &
    lane_pid=$!
}
# Prints what the steps in the background wrote, once, and counts their
# failures with the others.
print_background() { # HEADING
    local name
    [[ -n "$lane_log" && "$lane_printed" == 0 ]] || return 0
    lane_printed=1
    printf '\n==== %s (at %d s); what they wrote:\n' "$1" "$SECONDS"
    cat "$lane_log" 2>/dev/null || echo "(nothing: its log is gone)"
    if [[ -f "$lane_log.failed" ]]; then
        while IFS= read -r name; do
            failed_steps+=("$name")
        done <"$lane_log.failed"
    fi
}
# Waits for the steps in the background and prints what they wrote; without
# REMOVE_ZEROS_CI_KEEP_GOING, one of them failed, named in what was printed,
# and so does the run.
join_background() {
    local status=0
    [[ "$list_steps" == 0 ]] || return 0
    printf '\n==== waiting for the steps in the background (at %d s)\n' "$SECONDS"
    wait "$lane_pid" || status=$?
    lane_pid=""
    print_background "the steps in the background ended"
    ((status == 0)) || exit 1
}
# Stops the steps in the background, as when the run ends early, and prints
# what they wrote up to then.
stop_background() {
    if [[ -n "$lane_pid" ]]; then
        kill -TERM "$lane_pid" 2>/dev/null || true
        wait "$lane_pid" 2>/dev/null || true
        lane_pid=""
        print_background "the steps in the background, stopped"
    fi
}

stop_step() {
    if [[ -n "$step_pid" ]]; then
        kill -TERM "$step_pid" 2>/dev/null || true
        wait "$step_pid" 2>/dev/null || true
        step_pid=""
    fi
    # Stopped, not failed: the verdict says the run did not reach its end.
    [[ -z "$step_name" ]] || record_step_time "stopped"
    stop_background
    exit 130
}
trap stop_step INT TERM

# Ends the run after its last step: it fails if any step failed.
run_finished=0
finish_steps() {
    run_finished=1
    ((${#failed_steps[@]} == 0)) || exit 1
}

# What every run prints at its end, from .ci/run's EXIT trap: the background's
# output, if it was not printed yet; each step's time, in each sequence; and
# the verdict.
end_of_run() {
    local line
    [[ "$list_steps" == 0 ]] || return 0
    stop_background
    printf '\n==== each step'\''s time, in the order they ran\n'
    if ((${#step_times[@]} > 0)); then printf '%s\n' "${step_times[@]}"; fi
    if [[ -s "$lane_log.times" ]]; then
        echo "  the steps in the background, beside them:"
        while IFS= read -r line; do
            printf '%s\n' "$line"
        done <"$lane_log.times"
    fi
    if ((${#failed_steps[@]} > 0)); then
        printf '\n==== the steps that failed (the run took %d s):\n' "$SECONDS"
        printf '  %s\n' "${failed_steps[@]}"
    elif [[ "$run_finished" == 1 ]]; then
        printf '\n==== all checks passed (the run took %d s)\n' "$SECONDS"
    else
        printf '\n==== the run stopped before its end, with no step failed (at %d s)\n' "$SECONDS"
    fi
}
