#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Debian package as a user gets it: made by cpack from the build folder,
# installed with apt, both programs started from /usr/bin, then removed again.
# Needs root, as apt does; anywhere else it is skipped.
set -euo pipefail
build=$1
[ "$(id -u)" -eq 0 ] || { echo "skipped: installing a package needs root"; exit 77; }
if dpkg-query -W -f='${Status}' marrowleaf 2>/dev/null | grep -q 'install ok installed'; then
    echo "skipped: a marrowleaf package is installed already, and stays as it is"
    exit 77
fi

work=$(mktemp -d)
cleanup() {
    apt-get -o DPkg::Lock::Timeout=600 purge -y -qq marrowleaf >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >/dev/null
deb=$(ls "$work"/marrowleaf_*.deb)
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$deb" >/dev/null

version=$(/usr/bin/marrowleaf-cli --version)
echo "$version"
[[ $version == "marrowleaf-cli "* ]]
printf 'secret\n' >"$work/pw"
printf 'Sample text!\r\n' >"$work/plain"
/usr/bin/marrowleaf-cli encrypt --password-file "$work/pw" "$work/plain" -o "$work/text"
/usr/bin/marrowleaf-cli decrypt --password-file "$work/pw" "$work/text" -o "$work/back"
cmp "$work/plain" "$work/back"
man -w marrowleaf-cli >/dev/null 2>&1 || [ -f /usr/share/man/man1/marrowleaf-cli.1 ]
[ -f /usr/share/applications/marrowleaf.desktop ]

# The window starts and keeps running until it is stopped.
status=0
XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/marrowleaf || status=$?
[ "$status" -eq 124 ] || { echo "marrowleaf ended with status $status instead of running"; exit 1; }
echo "installed, both programs ran, removed"
