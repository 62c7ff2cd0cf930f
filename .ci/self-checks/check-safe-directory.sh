#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The hosted full-check job's condition, here: its container runs as root,
# and the checked-out workspace belongs to the runner's account, so git
# refuses it as of "dubious ownership" unless it is marked safe. This makes
# a clone that an account-less user owns, checks that git refuses it, applies
# the git config steps that full-check runs after its checkout (read from
# ci.yml), and then makes the scripts' git calls there as root: the copy of
# what git tracks, git ls-files and the last commit's time.
# Git's global configuration is a scratch one, and its system one is ignored,
# so that neither the caller's nor the machine's safe.directory counts.
# Usage: .ci/self-checks/check-safe-directory.sh   (as root, which may chown; needs
#        the packages .ci/node-packages.sh installs)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
die() {
    echo "check-safe-directory.sh: $*" >&2
    exit 1
}
(($(id -u) == 0)) || die "only root can give a clone to another user"

.ci/node-packages.sh --require
mapfile -d '' -t commands < <(node .ci/self-checks/check-workflow-structure.mjs --safe-directory-commands .github/workflows/ci.yml)
wait $! || die "could not read full-check's steps from .github/workflows/ci.yml"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
workspace="$scratch/workspace"
git clone --quiet --no-local . "$workspace" || die "git could not clone the work tree"
# The runner's account is no account here: the first uid that has none.
owner=54321
while getent passwd "$owner" >/dev/null || getent group "$owner" >/dev/null; do
    ((++owner))
done
chown -R "$owner:$owner" "$workspace"

mkdir "$scratch/home"
unset GIT_DIR GIT_WORK_TREE GIT_CONFIG GIT_CONFIG_PARAMETERS GIT_CONFIG_COUNT GIT_CEILING_DIRECTORIES
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" GIT_CONFIG_GLOBAL="$scratch/home/.gitconfig"
export GIT_CONFIG_NOSYSTEM=1 GITHUB_WORKSPACE="$workspace"
cd "$workspace"

# Without the workflow's steps, git must refuse the clone, or this shows nothing.
if refused=$(git ls-files 2>&1); then
    die "git read a clone that uid $owner owns without being told it is safe; this check cannot see the workflow's fault"
fi
[[ "$refused" == *"dubious ownership"* ]] || die "git failed on the clone, but not for its owner: $refused"

((${#commands[@]} > 0)) || echo "check-safe-directory.sh: full-check configures no git after its checkout"
for command in "${commands[@]}"; do
    echo "+ $command"
    bash -e -c "$command" || die "full-check's step fails here: $command"
done

# The git calls that .ci/run's scripts make, each of which must now work.
.ci/copy-tracked-files.sh "$scratch/copy" ||
    die "the workflow's steps leave the scripts' copy of what git tracks failing in a clone another user owns"
mapfile -d '' -t tracked < <(git ls-files -z)
wait $! || die "git ls-files fails in a clone another user owns, after the workflow's steps"
((${#tracked[@]} > 0)) || die "git ls-files lists nothing in the clone"
[[ -f "$scratch/copy/${tracked[0]}" && -f "$scratch/copy/.ci/run" ]] || die "the copy of what git tracks lacks its files"
time=$(git log -1 --format=%ct) || die "git log fails in a clone another user owns, after the workflow's steps"
[[ "$time" =~ ^[0-9]+$ ]] || die "git log gave no commit time: '$time'"
echo "check-safe-directory.sh: in a clone that uid $owner owns, git refuses root until the workflow's steps; then the scripts' git calls work (${#tracked[@]} files tracked)"
