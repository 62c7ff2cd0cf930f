#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The checks that the pages' blocks name, as `<!-- !test program .ci/docs/block.sh CHECK -->`.
# txm runs one from the root of a tree that .ci/docs/check-docs.sh made, with the
# block on standard input and REMOVE_ZEROS_DOCS_WORK, a directory of the
# page's own, for the files that one check keeps for a later one. A check
# prints what txm compares with the output the page shows, if it shows any,
# and exits with the block's own status, which the page gives; where what it
# checks differs, it exits 1 and says why on standard error.
# A check that has done its work records the block it read in
# REMOVE_ZEROS_DOCS_WORK/received; check-docs.sh requires a record of each
# block that names this script, so that one made to stop early, having
# compared nothing, fails.
#
# The README's checks, in the order its blocks name them:
#   run-command          the Run command: the README's, word for word; its
#                        build's part runs quietly, and its output is kept
#   test-command         the Test command: the README's, word for word
#   walk                 the walk shown is the body of remove_zeros in src/list.hpp
#   edit                 Try it's edit takes out a line of the walk, and is
#                        made to src/list.hpp (which is kept, to be put back)
#   run-command-again    the Run command, on the edited walk: the same lines
#   debug-build          the block, then its program on a terminal (script(1)):
#                        the Run command's first line comes there, its second not
#   planted-test-command SLUG   the Test command, read from the run that
#                        .ci/wrong-walks/plant-wrong-walks.sh made of its walk SLUG, once
#                        that walk is checked to be the edited src/list.hpp;
#                        then the walk's line is put back
#   wrong-walk           Try next: the walk is the one plant-wrong-walks.sh
#                        plants under the block's name, and the lines shown
#                        are from the Test command that CI ran on it
# The pages':
#   edit-command         the block, a command, makes Try it's edit (the README's
#                        diff block) to src/list.hpp, and nothing else
#   build-then-run       a BUILD && BUILD && RUN block: the build's part quietly
#   cmake-script         the block, run by `cmake -P`
#   parent-project       the block, in the CMakeLists.txt of a C++17 project
#                        that links the walk's header and installs with it
# With --canaries, from the root of a scratch tree of its own (it may write
# there), it runs each check that compares on a block or a kept file with one
# difference planted (of run-command-again, which first builds the README's
# Run command, only its comparison), and fails unless each fails where it
# compares.
# Usage: .ci/docs/block.sh CHECK [ARGUMENT] <BLOCK
#        .ci/docs/block.sh --canaries
set -euo pipefail
die() {
    echo "docs-block.sh: $*" >&2
    exit 1
}
checks=(run-command test-command walk edit run-command-again debug-build edit-command build-then-run
    planted-test-command wrong-walk cmake-script parent-project)

# Runs CHECK on BLOCK, as txm would, in a work directory of its own that
# holds what the earlier checks keep (KEPT...: name=text, one file each), and
# fails unless the check fails saying SAID.
canary() { # CHECK[:ARGUMENT] BLOCK SAID [KEPT...]
    local check=${1%%:*} argument=() block=$2 said=$3 dir kept status=0
    [[ "$1" != *:* ]] || argument=("${1#*:}")
    shift 3
    dir=$(mktemp -d "$canaries/$check.XXXXXX")
    for kept in "$@"; do printf '%s\n' "${kept#*=}" >"$dir/${kept%%=*}"; done
    REMOVE_ZEROS_DOCS_WORK=$dir bash "$0" "$check" "${argument[@]}" <<<"$block" >"$dir/out.txt" 2>"$dir/err.txt" ||
        status=$?
    if ((status == 0)) || ! grep -q -F -- "$said" "$dir/err.txt"; then
        cat "$dir/err.txt" >&2
        echo "docs-block.sh: $check passed a planted difference (exit status $status), or failed without saying" \
            "'$said' (its words above)" >&2
        escaped=$((escaped + 1))
    fi
    tried=$((tried + 1))
}
run_canaries() {
    work=${REMOVE_ZEROS_DOCS_WORK:-}
    [[ -n "$work" && -d "$work" ]] || die "REMOVE_ZEROS_DOCS_WORK names no directory"
    canaries=$work/canaries
    rm -rf "$canaries"
    mkdir -p "$canaries"
    unset TXM_NAME
    tried=0 escaped=0
    run_command=$(.ci/print-readme-command.sh Run) test_command=$(.ci/print-readme-command.sh Test)
    walk=$(.ci/walk-body.sh)
    slug=$(.ci/wrong-walks/plant-wrong-walks.sh --list | awk -F '\t' 'NR == 1 { print $1 }')
    planted=$(.ci/wrong-walks/plant-wrong-walks.sh --print-walk "$slug")
    [[ -n "$run_command" && -n "$test_command" && -n "$walk" && -n "$planted" ]] ||
        die "no README command, walk or wrong walk to plant a difference in"
    # One byte more at the end of the first line.
    plant() { sed '1s/$/~/' <<<"$1"; }
    canary run-command "$(plant "$run_command")" "is not the README's Run command"
    canary test-command "$(plant "$test_command")" "is not the README's Test command"
    canary walk "$(plant "$walk")" "the walk shown is not the body of remove_zeros"
    canary edit $'-    a line that is not the walk~\n+    ++position;' "the line taken out is not a line of the walk"
    lines=$(printf '\n  the first line\n\n  the second line')
    canary debug-build "true && printf '\\n  the first line~\\n'" "on a terminal, the first line did not come" \
        "run.txt=$lines"
    canary debug-build "true && printf '\\n  the first line\\n\\n  the second line\\n'" \
        "on a terminal, the second line came" "run.txt=$lines"
    cp src/list.hpp "$canaries/list.hpp"
    canary edit-command "sed -i 's/position = list.erase(position);/list.erase(position); \/\/~/' src/list.hpp" \
        "the command's edit is not Try it's"
    cp "$canaries/list.hpp" src/list.hpp
    canary "planted-test-command:$slug" "$test_command" "the edited walk is not the one plant-wrong-walks.sh plants" \
        "list.hpp=$(cat src/list.hpp)"
    TXM_NAME=$slug canary wrong-walk "$(plant "$planted")" "the walk shown is not the one plant-wrong-walks.sh plants"
    # run-command-again first builds the Run command's program: its comparison alone.
    dir=$(mktemp -d "$canaries/run-command-again.XXXXXX")
    printf '%s\n' "$lines" >"$dir/run.txt"
    plant "$lines" >"$dir/run-again.txt"
    if (work=$dir && same_as_first_run "$dir/run-again.txt") 2>"$dir/err.txt" ||
        ! grep -q -F "the lines differ from the first run's" "$dir/err.txt"; then
        cat "$dir/err.txt" >&2
        echo "docs-block.sh: run-command-again's comparison passed a planted difference" >&2
        escaped=$((escaped + 1))
    fi
    tried=$((tried + 1))
    ((escaped == 0)) || die "$escaped of the $tried checks that compare passed a planted difference"
    echo "docs-block.sh: each of the $tried checks that compare failed on a planted difference"
}


# Runs COMMAND with its output in LOG, shown only where it fails.
quietly() { # LOG COMMAND...
    local log=$1
    shift
    "$@" >"$log" 2>&1 || { cat "$log" >&2; die "failed (its output above): $*"; }
}

# Fails unless the block is the README's Run or Test command, word for word:
# the command that CI's scripts read and run.
require_readme_command() { # Run|Test
    .ci/print-readme-command.sh "$1" >"$work/$1-command.txt" || die "the README has no $1 command"
    [[ -s "$work/$1-command.txt" ]] || die "print-readme-command.sh printed no $1 command"
    cmp -s "$work/$1-command.txt" "$block" || die "the block is not the README's $1 command, word for word"
}

# A README command is BUILD && BUILD && RUN: the build's part, up to the
# last " && ", runs quietly, its log shown where it fails; the run's part is
# what the page shows the output of.
build_part() {
    local command
    command=$(<"$block")
    [[ "$command" == *" && "* ]] || die "the block is not a command of the form BUILD && RUN"
    quietly "$work/build.log" bash -c "${command% && *}"
}
run_part() {
    local command
    command=$(<"$block")
    bash -c "${command##* && }"
}

check_run_command() {
    require_readme_command Run
    build_part
    run_part >"$work/run.txt" || status=$?
    cat "$work/run.txt"
}

# CI's README step runs this command word for word, with each kind of
# generator; here, only that it is the command the scripts read.
check_test_command() {
    require_readme_command Test
}

check_walk() {
    .ci/walk-body.sh >"$work/walk.txt" || die "walk-body.sh found no walk in src/list.hpp"
    [[ -s "$work/walk.txt" ]] || die "walk-body.sh printed no walk"
    diff "$work/walk.txt" "$block" >&2 || die "the walk shown is not the body of remove_zeros in src/list.hpp (< the file, > the page)"
}

check_edit() {
    local old new
    old=$(sed -n 's/^-//p' "$block") new=$(sed -n 's/^+//p' "$block")
    [[ "$(grep -c . "$block")" == 2 && -n "$old" && -n "$new" ]] ||
        die "the edit is not one line taken out (-) and one put in (+)"
    .ci/walk-body.sh >"$work/walk.txt" && [[ -s "$work/walk.txt" ]] || die "walk-body.sh found no walk in src/list.hpp"
    # The walk is shown without the function's indent.
    grep -q -x -F -- "${old#    }" "$work/walk.txt" || die "the line taken out is not a line of the walk: $old"
    cp src/list.hpp "$work/list.hpp"
    if ! awk -v old="$old" -v new="$new" '$0 == old { print new; n++; next } { print } END { exit n != 1 }' \
        "$work/list.hpp" >src/list.hpp; then
        cp "$work/list.hpp" src/list.hpp
        die "src/list.hpp does not hold the line taken out exactly once"
    fi
}

check_run_command_again() {
    require_readme_command Run
    build_part
    run_part >"$work/run-again.txt" || die "the Run command's program failed on the edited walk"
    same_as_first_run "$work/run-again.txt"
}
same_as_first_run() { # LINES
    [[ -s "$1" ]] || die "the Run command's program wrote nothing"
    [[ -s "$work/run.txt" ]] || die "no first run to compare with (run-command keeps it)"
    diff "$work/run.txt" "$1" >&2 || die "the lines differ from the first run's (< first, > again)"
}

# Sent to a file the program writes nothing before it is stopped; on a
# terminal, where the stream writes at each line break, the first line comes.
check_debug_build() {
    local program first second
    program=$(<"$block")
    [[ "$program" == *" && "* ]] || die "the block is not a command of the form BUILD && RUN"
    program=${program##* && }
    bash <"$block" || status=$?
    script -qec "$program" "$work/terminal.txt" >"$work/terminal.out" 2>&1 || true
    tr -d '\r' <"$work/terminal.out" >"$work/terminal-lines.txt"
    first=$(sed -n 2p "$work/run.txt") second=$(sed -n 4p "$work/run.txt")
    [[ -n "$first" && -n "$second" ]] || die "no Run command's lines to look for (run-command keeps them)"
    grep -q -x -F -- "$first" "$work/terminal-lines.txt" || die "on a terminal, the first line did not come: $first"
    ! grep -q -x -F -- "$second" "$work/terminal-lines.txt" || die "on a terminal, the second line came: $second"
}

check_edit_command() {
    local old new
    old=$(awk '/^```/ { inside = ($0 == "```diff") ; next } inside' README.md | sed -n 's/^-//p')
    new=$(awk '/^```/ { inside = ($0 == "```diff") ; next } inside' README.md | sed -n 's/^+//p')
    [[ -n "$old" && -n "$new" ]] || die "the README shows no edit (a diff block of a line out, a line in)"
    awk -v old="$old" -v new="$new" '$0 == old { print new; n++; next } { print } END { exit n != 1 }' \
        src/list.hpp >"$work/edited.hpp" || die "src/list.hpp does not hold the README's line taken out exactly once"
    bash <"$block" || die "the command failed"
    diff "$work/edited.hpp" src/list.hpp >&2 || die "the command's edit is not Try it's (< Try it's, > the command's)"
}

check_build_then_run() {
    build_part
    run_part || status=$?
}

check_planted_test_command() { # SLUG
    local slug=${1:-} found=0 log
    [[ -n "$slug" ]] || die "planted-test-command needs the wrong walk's name"
    require_readme_command Test
    [[ -f "$work/list.hpp" ]] || die "no src/list.hpp from before Try it's edit (edit keeps it)"
    .ci/walk-body.sh >"$work/planted.txt" || found=1
    cp "$work/list.hpp" src/list.hpp
    ((found == 0)) && [[ -s "$work/planted.txt" ]] || die "src/list.hpp, as Try it's edit left it, has no walk"
    .ci/wrong-walks/plant-wrong-walks.sh --print-walk "$slug" >"$work/plant.txt" && [[ -s "$work/plant.txt" ]] ||
        die "plant-wrong-walks.sh printed no walk $slug"
    diff "$work/planted.txt" "$work/plant.txt" >&2 ||
        die "the edited walk is not the one plant-wrong-walks.sh plants as $slug (< edited, > planted)"
    log=$(wrong_walk_log "$slug")
    sed -n '/^The following tests FAILED:/,$p' "$log" || status=$?
}

# Where CI's wrong-walks step left the Test command's output on a walk.
wrong_walk_log() { # SLUG
    local log=${REMOVE_ZEROS_WRONG_WALKS:-}/$1/ctest.log
    [[ -s "$log" ]] || die "$log: no Test command's output for $1 (give check-docs.sh --wrong-walks the directory .ci/wrong-walks/plant-wrong-walks.sh made)"
    printf '%s\n' "$log"
}

check_wrong_walk() {
    local slug=${TXM_NAME:-} log
    [[ -n "$slug" ]] || die "TXM_NAME, the wrong walk's name, is not set"
    .ci/wrong-walks/plant-wrong-walks.sh --print-walk "$slug" >"$work/plant.txt" && [[ -s "$work/plant.txt" ]] ||
        die "plant-wrong-walks.sh printed no walk $slug"
    diff "$work/plant.txt" "$block" >&2 || die "the walk shown is not the one plant-wrong-walks.sh plants as $slug (< planted, > shown)"
    log=$(wrong_walk_log "$slug")
    sed -n '/tests passed/,$p' "$log" | grep -E 'tests passed|RemoveZerosTest\.|every-short-list' || status=$?
}

check_cmake_script() {
    cmake -P "$block" || status=$?
}

check_parent_project() {
    local parent=$work/parent
    rm -rf "$parent"
    mkdir -p "$parent"
    ln -s "$PWD" "$parent/remove-zeros"
    # It compiles as C++20 only where the header's target says so.
    printf '%s\n' '#include "list.hpp"' '#include <vector>' 'static_assert(__cplusplus >= 202002L);' \
        'int main() { std::vector<int> list{0, 1, 0}; remove_zeros(list); return list.size() == 1 ? 0 : 1; }' \
        >"$parent/parent.cpp"
    { printf '%s\n' 'cmake_minimum_required(VERSION 3.25)' 'project(parent CXX)' \
        'set(CMAKE_CXX_STANDARD 17)' 'add_executable(parent parent.cpp)'; cat "$block"; } >"$parent/CMakeLists.txt"
    quietly "$parent/configure.log" cmake -S "$parent" -B "$parent/build"
    quietly "$parent/build.log" cmake --build "$parent/build"
    "$parent/build/parent" || die "the parent's program did not remove the zeros"
    quietly "$parent/install.log" env DESTDIR="$parent/staged" cmake --install "$parent/build" --prefix /usr
    [[ -f "$parent/staged/usr/share/doc/remove-zeros/README.md" ]] || die "the parent's install has no remove-zeros docs"
}

if [[ "${1:-}" == --canaries ]]; then
    (($# == 1)) || die "usage: $0 --canaries"
    run_canaries
    exit 0
fi
check=${1:-}
[[ -n "$check" && " ${checks[*]} " == *" $check "* ]] || die "usage: $0 CHECK [ARGUMENT] <BLOCK; the checks: ${checks[*]}"
shift
work=${REMOVE_ZEROS_DOCS_WORK:-}
[[ -n "$work" && -d "$work" ]] || die "REMOVE_ZEROS_DOCS_WORK names no directory"
block=$work/block.txt
cat >"$block"
# The block's own status, which the check hands back.
status=0
"check_${check//-/_}" "$@"
printf '%s\t%s\n' "${TXM_NAME:-}" "$(sha256sum <"$block" | cut -d ' ' -f 1)" >>"$work/received"
exit "$status"
