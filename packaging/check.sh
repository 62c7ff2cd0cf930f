#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the .deb, .tar.gz and .rpm in a build directory of the README's Run
# command, lints them, and installs each into a scratch directory to run the
# program from there. Packages are made with the caller's umask, which is
# the point: they must come out the same for every user.
# Usage: packaging/check.sh BUILD_DIR     (needs cpack, lintian, rpmlint, rpm)
# For the default, static program: a dynamically linked one's RPM rightly
# needs libraries that the empty scratch root does not have.
set -euo pipefail
[[ $# -eq 1 ]] || {
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
}
sources=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
die() {
    echo "packaging/check.sh: $*" >&2
    exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && rm -f ./*.deb ./*.tar.gz ./*.rpm && cpack -G 'DEB;TGZ;RPM')
# The only packages there now, whatever the version and processor.
deb=$(echo "$build"/*.deb)
tgz=$(echo "$build"/*.tar.gz)
rpm=$(echo "$build"/*.rpm)
ls -l "$deb" "$tgz" "$rpm"

# lintian's informational lines are printed, and do not fail the check.
lintian -I --pedantic --fail-on warning "$deb"
rpmlint --strict -c "$sources/packaging/rpmlintrc.toml" "$rpm"

dpkg-deb -x "$deb" "$scratch/deb"
mkdir "$scratch/tgz"
tar -xzf "$tgz" -C "$scratch/tgz" --strip-components=1
# A scratch root of its own, with its own package database; Debian's rpm
# warns that it is not the system's package manager, which is not news here.
rpm -i --root "$scratch/rpm" "$rpm" 2> >(grep -v '^rpm: \(RPM should not\|However\)' >&2)

for root in deb/usr tgz rpm/usr; do
    "$sources/tests/check-output.sh" "$scratch/$root/bin/remove-zeros"
    [[ -f "$scratch/$root/share/man/man1/remove-zeros.1.gz" ]] || die "$root has no manual page"
    # No linter looks at the .tar.gz, so the modes are checked here for all three.
    odd=$(find "$scratch/$root" -mindepth 1 \( -type d ! -perm 0755 \) -o \( -type f ! -perm 0755 ! -perm 0644 \))
    [[ -z "$odd" ]] || die "modes other than 0755 directories and 0755 or 0644 files: $odd"
done
echo "packaging/check.sh: the three packages are clean and their programs write the expected bytes"
