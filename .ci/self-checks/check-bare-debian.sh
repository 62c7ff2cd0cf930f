#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs, on a bare Debian 12, what starts from one: the hosted workflow's
# full-check job, whose container has nothing but Debian's base, and a new
# user who has only doc/building.md. Each runs in a root of its own that
# mmdebstrap makes (minbase: the essential packages and apt), with the host's
# resolver and CA trust copied in, in a private mount namespace.
#   ci    installs git from the root's apt, clones this work tree's last commit
#         and runs .ci/run there, every step even after a failure: each must
#         pass but reprotest's, which cannot make user namespaces in a chroot.
#   user  an account with sudo runs doc/building.md's Debian install line, then
#         the README's Run and Test commands in the sources of the last commit;
#         the tests that see a stale iterator must pass, not be skipped.
# Both download what they install from the host's apt sources (ci: every
# package .ci/run installs), so the script is run by hand, as root, whenever
# the packages change, and not by .ci/run. What it prints has each mirror's
# address masked.
# Usage: .ci/self-checks/check-bare-debian.sh [--keep] [ci|user]...   (both when none is
#        named; --keep leaves the roots and logs in the work directory named)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
die() {
    echo "check-bare-debian.sh: $*" >&2
    exit 1
}
keep=false
if [[ "${1:-}" == --keep ]]; then
    keep=true
    shift
fi
parts=("$@")
((${#parts[@]} > 0)) || parts=(user ci)
for part in "${parts[@]}"; do
    [[ "$part" == ci || "$part" == user ]] ||
        die "usage: $0 [--keep] [ci|user]..."
done
(($(id -u) == 0)) || die "mmdebstrap, chroot and mount need root"

# The host's apt sources, as they are, and its download settings (a proxy, or
# a mirror whose Release files are older than their validity says).
shopt -s nullglob
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -s "$file" ]] && sources+=("$file")
done
shopt -u nullglob
((${#sources[@]} > 0)) || die "the host has no apt sources to download from"
# The mirrors' names, to mask in all that is printed, with any other address.
mapfile -t mirrors < <(
    sed -n -E -e 's/^URIs:[[:space:]]*//p' -e 's/^deb(-src)?[[:space:]]+(\[[^]]*\][[:space:]]+)?//p' "${sources[@]}" |
        tr ' ' '\n' | sed -n -E 's#^[a-z+]+://([^/]+).*#\1#p' | sort -u
)
((${#mirrors[@]} > 0)) || die "no mirror address found in the host's apt sources"
mask_program='s#([a-z]+)://[^/[:space:]'"'"'"]+#\1://(address)#g'
for mirror in "${mirrors[@]}"; do
    mask_program+=";s#$(sed 's/[].[*^$\\#]/\\&/g' <<<"$mirror")#(mirror)#g"
done
exec > >(sed -u -E "$mask_program") 2>&1

if ! command -v mmdebstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mmdebstrap
fi

work=$(mktemp -d /var/tmp/bare-debian.XXXXXX)
if $keep; then
    echo "check-bare-debian.sh: the roots and logs are kept in $work"
else
    trap 'rm -rf "$work"' EXIT
fi
apt-config dump | grep '^Acquire::' | grep -v -E '::(IndexTargets|Changelogs|CompressionTypes)' >"$work/acquire.conf" || true

# in_root ROOT COMMAND...: runs COMMAND in ROOT as root, with /proc, /sys
# and /dev, in a mount namespace of its own whose mounts end with it, and in
# an environment as bare as a container's.
in_root() {
    unshare --mount --propagation private -- bash -c '
        set -euo pipefail
        root=$1
        shift
        mount -t proc proc "$root/proc"
        mount --rbind /sys "$root/sys"
        mount --rbind /dev "$root/dev"
        exec chroot "$root" /usr/bin/env -i HOME=/root CI=true \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
    ' _ "$@"
}

started=$SECONDS
echo "== a minbase Debian 12 root, from the host's apt sources"
mmdebstrap --quiet --variant=minbase --aptopt="$work/acquire.conf" bookworm "$work/base" "${sources[@]}"
cp -L /etc/resolv.conf "$work/base/etc/resolv.conf"
mkdir -p "$work/base/etc/ssl" "$work/base/usr/local/share/ca-certificates"
cp -rL /etc/ssl/certs "$work/base/etc/ssl/"
if [[ -d /usr/local/share/ca-certificates ]]; then
    cp -rL /usr/local/share/ca-certificates/. "$work/base/usr/local/share/ca-certificates/"
fi
echo "== made in $((SECONDS - started)) s"

run_user() {
    local root="$work/user" line run_command test_command
    line=$(.ci/print-install-line.sh apt) || die "doc/building.md has no Debian install line"
    run_command=$(.ci/print-readme-command.sh Run)
    test_command=$(.ci/print-readme-command.sh Test)

    echo "== user: an account with sudo, and the sources of the last commit"
    cp -a "$work/base" "$root"
    in_root "$root" bash -c 'apt-get -qq update && apt-get -qq install -y --no-install-recommends sudo passwd >/dev/null &&
        useradd --create-home --shell /bin/bash learner &&
        echo "learner ALL=(ALL) NOPASSWD: ALL" >/etc/sudoers.d/learner'
    mkdir "$root/home/learner/remove-zeros"
    git archive HEAD | tar -x -C "$root/home/learner/remove-zeros"
    in_root "$root" chown -R learner:learner /home/learner/remove-zeros

    echo "== user: $line"
    echo "== user: $run_command"
    echo "== user: $test_command"
    started=$SECONDS
    in_root "$root" setpriv --reuid=learner --regid=learner --init-groups \
        env HOME=/home/learner USER=learner bash -c '
            set -euo pipefail
            cd "$HOME/remove-zeros"
            bash -c "$1"
            bash -c "$2"
            bash -c "$3" 2>&1 | tee "$HOME/test.log"
            # The witnesses this system has what they need for.
            bash .ci/require-passed.sh --log "$HOME/test.log" build Release witness-iterator-checking \
                witness-cppcheck witness-parent-project
        ' _ "$line" "$run_command" "$test_command" || die "user: a command failed, above"
    echo "== user: the install line and both commands passed in $((SECONDS - started)) s"
}

run_ci() {
    local root="$work/ci" status=0 failed
    echo "== ci: git from the root's apt, as the workflow's full-check installs it, and a clone"
    cp -a "$work/base" "$root"
    in_root "$root" bash -c 'apt-get -qq update && apt-get -qq install -y --no-install-recommends git ca-certificates >/dev/null'
    git bundle create "$root/root/last-commit.bundle" HEAD "$(git symbolic-ref -q HEAD || echo HEAD)"
    in_root "$root" git clone --quiet /root/last-commit.bundle /root/remove-zeros

    echo "== ci: .ci/run, every step"
    started=$SECONDS
    in_root "$root" bash -c 'cd /root/remove-zeros && REMOVE_ZEROS_CI_KEEP_GOING=1 bash .ci/run' 2>&1 |
        tee "$work/ci.log" || status=$?
    echo "== ci: .ci/run ended with status $status after $((SECONDS - started)) s"
    # The verdict's lines, whatever time they give: "(at N s)", or "(the run took N s)".
    if grep -q '^==== all checks passed (' "$work/ci.log"; then
        echo "== ci: every step passed, reprotest's too"
        return
    fi
    grep -q '^==== the steps that failed (.*):$' "$work/ci.log" ||
        die "ci: .ci/run did not reach its end"
    failed=$(sed -n '/^==== the steps that failed (.*):$/,$p' "$work/ci.log" | sed -n 's/^  //p')
    [[ "$failed" == reprotest ]] ||
        die "ci: steps other than reprotest's failed:"$'\n'"$failed"
    grep -q '^unshare: unshare failed: Operation not permitted$' "$root/root/remove-zeros/out/ci/logs/reprotest.log" ||
        die "ci: reprotest failed, but not for want of a user namespace"
    echo "== ci: every step passed but reprotest's, which cannot make user namespaces in a chroot"
}

for part in "${parts[@]}"; do
    "run_$part"
done
echo "check-bare-debian.sh: ${parts[*]} passed on a bare Debian 12, in $SECONDS s in all"
