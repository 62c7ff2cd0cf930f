#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one of CI's steps as CTest starts it (.ci/CMakeLists.txt declares them):
# held to the cores CTest's resource groups gave it, where it gave any, with
# builds and test runs that take as many jobs. The README's `--parallel`,
# which takes no number, starts as many jobs as Make can, or Ninja's few more
# than the cores it may use, whatever CMAKE_BUILD_PARALLEL_LEVEL says: they
# share the cores the step is held to. Run alone (ctest -R NAME), without
# resource groups, a step is held to the cores its caller may use:
# `taskset -c 0 ctest ...` holds it to one, as in CI. What the step writes
# goes to CTest, and to REMOVE_ZEROS_CI_LOGS/NAME.log, whose last lines
# .ci/run prints at the end where the step fails.
# Usage: .ci/step.sh NAME COMMAND [ARGUMENT...]
set -euo pipefail
(($# >= 2)) || { echo "usage: $0 NAME COMMAND [ARGUMENT...]" >&2; exit 2; }
name=$1
shift

# CTest names each core it gives as "id:N,slots:1".
cores=()
for ((group = 0; group < ${CTEST_RESOURCE_GROUP_COUNT:-0}; group++)); do
    given=CTEST_RESOURCE_GROUP_${group}_CORES
    id=${!given#id:}
    cores+=("${id%%,*}")
done
hold=()
if ((${#cores[@]} > 0)); then
    export CMAKE_BUILD_PARALLEL_LEVEL=${#cores[@]} CTEST_PARALLEL_LEVEL=${#cores[@]}
    hold=(taskset -c "$(IFS=, && echo "${cores[*]}")")
fi

log=${REMOVE_ZEROS_CI_LOGS:-out/ci/logs}/$name.log
mkdir -p "$(dirname "$log")"
"${hold[@]}" "$@" 2>&1 | tee "$log"
