#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the .deb, .tar.gz and .rpm in a build directory of the README's Run
# command, lints them, and installs each into a scratch directory to run the
# program from there. Packages are made with the caller's umask, which is
# the point: they must come out the same for every user.
# A dynamically linked program (-DREMOVE_ZEROS_STATIC=OFF) is checked for
# what its packages declare it needs instead: its RPM rightly needs libraries
# that an empty scratch root does not have, so that one is read, not installed.
# Which kind it is, is read from the packaged program itself.
# Usage: .ci/steps/check-packages.sh BUILD_DIR
#        (needs cpack, lintian, rpmlint, rpm, rpm2cpio, cpio, readelf, and the packages .ci/node-packages.sh installs, for the links)
set -euo pipefail
[[ $# -eq 1 ]] || {
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
}
sources=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd)
die() {
    echo ".ci/steps/check-packages.sh: $*" >&2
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

# Debian's rpm warns that it is not the system's package manager, which is
# not news here.
quiet_rpm() { rpm "$@" 2> >(grep -v '^rpm: \(RPM should not\|However\)' >&2); }

# A program linked against shared libraries names its dynamic loader; a
# static one names none.
program="$scratch/deb/usr/bin/remove-zeros"
[[ -f "$program" ]] || die "the .deb has no usr/bin/remove-zeros"
if readelf -lW "$program" | grep -q 'Requesting program interpreter'; then
    # Only the C and C++ runtimes: anything else would be a dependency
    # nobody chose.
    needed=$(readelf -dW "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
    for library in $needed; do
        [[ "$library" =~ ^(libc\.so|libm\.so|libgcc_s\.so|libstdc\+\+\.so|libc\+\+\.so|libc\+\+abi\.so|ld-linux) ]] ||
            die "the program needs $library, which is not a C or C++ runtime"
    done
    grep -qx 'libc\.so\.6' <<<"$needed" || die "the dynamically linked program does not name libc.so.6: $needed"
    # The RPM needs what the program names, and nothing but that and rpm's own
    # features. Its requirements are read from the package; nothing is installed.
    requires=$(quiet_rpm -qpR "$rpm")
    while read -r requirement; do
        case "$requirement" in
        'rpmlib('* | 'rtld(GNU_HASH)') ;;
        *) grep -qxF "${requirement%%(*}" <<<"$needed" ||
            die "the RPM needs $requirement, which the program does not name" ;;
        esac
    done <<<"$requires"
    for library in $needed; do
        grep -q "^${library//./\\.}(" <<<"$requires" || die "the RPM does not declare that it needs $library"
    done
    depends=$(dpkg-deb -f "$deb" Depends)
    [[ "$depends" == *libc6* ]] || die "the .deb does not declare that it needs libc6 (Depends: $depends)"
    echo ".ci/steps/check-packages.sh: linked against ${needed//$'\n'/ }, which the RPM needs; the .deb depends on $depends"
    # What an installed RPM would be checked for below, read from the package.
    files=$(quiet_rpm -qp --queryformat '[%{FILEMODES:perms} %{FILENAMES}\n]' "$rpm")
    grep -q ' /usr/share/man/man1/remove-zeros\.1\.gz$' <<<"$files" || die "the RPM has no manual page"
    odd=$(grep -v -e '^drwxr-xr-x ' -e '^-rwxr-xr-x ' -e '^-rw-r--r-- ' -e '^l' <<<"$files" || true)
    [[ -z "$odd" ]] || die "the RPM has modes other than 0755 directories and 0755 or 0644 files: $odd"
    roots=(deb/usr tgz)
else
    [[ -z "$(dpkg-deb -f "$deb" Depends)" ]] || die "the static program's .deb declares dependencies"
    # A scratch root of its own, with its own package database: the static
    # program needs nothing there.
    quiet_rpm -i --root "$scratch/rpm" "$rpm"
    roots=(deb/usr tgz rpm/usr)
fi

# The README and its pages, installed, link to each other and to their
# picture as they do in the sources. The dynamic program's RPM, not
# installed above, is unpacked for this.
if [[ ! -d "$scratch/rpm" ]]; then
    mkdir "$scratch/rpm"
    (cd "$scratch/rpm" && rpm2cpio "$rpm" | cpio -idm --quiet)
fi
for root in deb/usr tgz rpm/usr; do
    "$sources/.ci/docs/check-links.sh" --installed "$scratch/$root/share/doc/remove-zeros"
done

for root in "${roots[@]}"; do
    "$sources/.ci/check-output.sh" "$scratch/$root/bin/remove-zeros"
    [[ -f "$scratch/$root/share/man/man1/remove-zeros.1.gz" ]] || die "$root has no manual page"
    # No linter looks at the .tar.gz, so the modes are checked here for all three.
    odd=$(find "$scratch/$root" -mindepth 1 \( -type d ! -perm 0755 \) -o \( -type f ! -perm 0755 ! -perm 0644 \))
    [[ -z "$odd" ]] || die "modes other than 0755 directories and 0755 or 0644 files: $odd"
done
echo ".ci/steps/check-packages.sh: the three packages are clean, their docs' links resolve, and the programs of ${roots[*]} write the expected bytes"
