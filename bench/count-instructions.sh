#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints, one line each, the user-space instructions of one whole run of each
# PROGRAM, counted by callgrind in an empty environment (env -i, to which
# valgrind adds a few variables of its own): glibc's start-up walks every
# variable, so the caller's would move every count. The count also moves by a
# few dozen instructions with the length of the program's path, so each runs as
# a copy at a path of one length, from that directory: the counts are then the
# same wherever WORK_DIR is, for the same executables and machine. Fails, saying
# why, when callgrind reports no count or the program fails.
# Usage: bench/count-instructions.sh WORK_DIR PROGRAM...
set -euo pipefail
(($# >= 2)) || { echo "usage: $0 WORK_DIR PROGRAM..." >&2; exit 2; }
work=$(realpath -m "$1")
shift
fail() {
    echo "count-instructions.sh: $*" >&2
    exit 1
}
valgrind=$(command -v valgrind) || fail "needs valgrind"

# 200 characters in all, padded with one directory of x's.
length=200
prefix="$work/run-"
name=program
((${#prefix} + 1 + ${#name} < length)) || fail "$work is too long a path: it must leave room for a path of $length characters"
pad=$(printf "%$((length - ${#prefix} - 1 - ${#name}))s" "" | tr ' ' x)
dir=$prefix$pad
rm -rf "$dir"
mkdir -p "$dir"
copy=$dir/$name
((${#copy} == length)) || fail "made a path of ${#copy} characters, not $length"

for program in "$@"; do
    cp "$program" "$copy"
    rm -f "$work/callgrind.log"
    status=0
    (cd "$dir" && env -i "$valgrind" --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
        --log-file="$work/callgrind.log" "$copy" >"$work/callgrind.stdout") || status=$?
    ((status == 0)) || fail "$program exited with status $status under callgrind (see $work/callgrind.log)"
    [[ -s "$work/callgrind.log" ]] || fail "callgrind wrote no report for $program"
    count=$(sed -n 's/.*Collected : \([0-9][0-9]*\)$/\1/p' "$work/callgrind.log")
    [[ "$count" =~ ^[1-9][0-9]*$ ]] ||
        fail "callgrind reported no instruction count for $program (see $work/callgrind.log)"
    echo "$count"
done
rm -rf "$dir"
