#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes DIR a clone as Git for Windows makes it by default, with
# core.autocrlf=true, and fails if any file there holds a carriage return:
# bash stops at one in a script, and the scripts compare bytes and read the
# README line by line. Only .gitattributes' rule keeps them out. Files it
# marks binary may hold any bytes.
# The clone is of a commit, made in a scratch repository, of the files git
# tracks, byte for byte as they stand in the working tree
# (.ci/copy-tracked-files.sh): a change not yet committed is in it too, and
# goes through git's checkout as a committed one would.
# Usage: .ci/steps/check-autocrlf-clone.sh DIR
set -euo pipefail
(($# == 1)) || { echo "usage: $0 DIR" >&2; exit 2; }
die() {
    echo "check-autocrlf-clone.sh: $*" >&2
    exit 1
}
destination=$(realpath -m "$1")
[[ ! -e "$destination" ]] || die "$destination exists already; a clone needs a new directory"
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
# Commits every file in DIR as it is, byte for byte: no conversion as the
# files are added (info/attributes overrides .gitattributes), and none of the
# caller's settings, signing or hooks.
commit_as_it_is() {
    local git=(git -C "$1" -c core.autocrlf=false -c core.hooksPath=/nonexistent -c commit.gpgsign=false
        -c user.name=remove-zeros-ci -c user.email=ci@remove-zeros.invalid)
    "${git[@]}" init -q -b main
    echo '* -text' >"$1/.git/info/attributes"
    "${git[@]}" add -A
    "${git[@]}" commit -q -m "The files as they are"
}

# A file that no rule covers comes out of such a clone with CR LF; where it
# does not, this git ignores core.autocrlf, and a clone without CR proves nothing.
mkdir "$staging/control"
printf 'line\n' >"$staging/control/file.txt"
commit_as_it_is "$staging/control"
git clone -q -c core.autocrlf=true "$staging/control" "$staging/control-clone"
[[ "$(od -An -c "$staging/control-clone/file.txt" | tr -d ' ')" == 'line\r\n' ]] ||
    die "git clone -c core.autocrlf=true checked out LF as other than CR LF; it cannot show what Git for Windows does"

.ci/copy-tracked-files.sh "$staging/sources"
commit_as_it_is "$staging/sources"
git clone -q -c core.autocrlf=true "$staging/sources" "$destination"

cd "$destination"
# git's eol information, then a tab and the path, for each tracked file.
git ls-files -z --eol >"$staging/files" || die "git could not list the clone's files"
mapfile -d '' -t records <"$staging/files"
((${#records[@]} > 0)) || die "git lists no files in the clone $destination"
# grep must see a carriage return where there is one, or every file passes.
printf 'line\r\n' >"$staging/with-cr"
grep -q $'\r' "$staging/with-cr" || die "grep does not find the carriage return in $staging/with-cr"
with_cr=()
for record in "${records[@]}"; do
    info=${record%%$'\t'*}
    path=${record#*$'\t'}
    # Marked binary by .gitattributes: git shows its attributes as -text.
    [[ "$info" != *attr/-text* ]] || continue
    status=0
    grep -q $'\r' -- "$path" || status=$?
    case $status in
        0) with_cr+=("$path") ;;
        1) ;;
        *) die "could not read $path in the clone" ;;
    esac
done
if ((${#with_cr[@]} > 0)); then
    echo "check-autocrlf-clone.sh: a clone made with core.autocrlf=true has ${#with_cr[@]} of its" \
        "${#records[@]} files with a carriage return:" >&2
    printf '  %s\n' "${with_cr[@]}" >&2
    exit 1
fi
echo "check-autocrlf-clone.sh: a clone made with core.autocrlf=true has no carriage return in any of its ${#records[@]} files"
