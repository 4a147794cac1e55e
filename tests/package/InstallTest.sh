#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Debian package as a user gets it: made by cpack from the build folder,
# checked by Debian's own tools, installed with apt, both programs started
# from /usr/bin, then removed again. Installing needs root, as apt does;
# anywhere else only the checks run and the test counts as skipped.
set -euo pipefail
build=$1
# The sizes desktops and software centres ask for.
icon_sizes=(16 24 32 48 64 128 256)

work=$(mktemp -d)
installed=false
cleanup() {
    if $installed; then
        apt-get -o DPkg::Lock::Timeout=600 purge -y -qq marrowleaf >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "$*"
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >/dev/null
deb=$(ls "$work"/marrowleaf_*.deb)

# Any tag fails, informational and pedantic ones too.
lintian --display-info --pedantic --fail-on error,warning,info,pedantic "$deb" 2>&1 |
    { grep -v '^running with root privileges' || true; }
echo "lintian: no tag"

root=$work/root
dpkg-deb -x "$deb" "$root"

# Both programs as hardened as Debian's flags make them. Control-flow
# protection is required only where dpkg-buildflags asks for it (not on
# Debian 12, whose own programs lack it).
required=(--nocfprotection)
if DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS | grep -q -e '-fcf-protection'; then
    required=()
fi
hardening-check "${required[@]}" "$root/usr/bin/marrowleaf" "$root/usr/bin/marrowleaf-cli" ||
    fail "hardening-check: a program lacks a hardening feature"

# desktop-file-validate fails only on errors; its warnings count too, its hints do not.
desktop=$root/usr/share/applications/marrowleaf.desktop
report=$(desktop-file-validate "$desktop") || fail "$report"
if grep -E ': (error|warning): ' <<<"$report"; then
    fail "desktop-file-validate: the desktop entry has errors or warnings"
fi
echo "desktop-file-validate: no error, no warning"

metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} -eq 1 ] || fail "expected one metainfo file, found: ${metainfo[*]}"
appstreamcli validate --no-net "${metainfo[0]}"
# The listing together with the desktop entry and icons it points to.
appstreamcli validate-tree --no-net "$root"

for size in "${icon_sizes[@]}"; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/marrowleaf.png
    [ -f "$icon" ] || fail "no ${size} x ${size} icon"
    drawn=$(identify -format '%wx%h' "$icon")
    [ "$drawn" = "${size}x${size}" ] || fail "the ${size} x ${size} icon is $drawn"
done
[ -f "$root/usr/share/icons/hicolor/scalable/apps/marrowleaf.svg" ] || fail "no scalable icon"
echo "icons: ${icon_sizes[*]} and scalable"

# The changelog as dpkg reads it, and the release that software centres show,
# name the package's version.
doc=$root/usr/share/doc/marrowleaf
zcat "$doc/changelog.gz" >"$work/changelog"
version=$(dpkg-deb --field "$deb" Version)
logged=$(dpkg-parsechangelog --file "$work/changelog" --show-field Version)
[ "$logged" = "$version" ] || fail "the changelog's latest entry is $logged, the package $version"
released=$(grep -o -m1 '<release version="[^"]*"' "${metainfo[0]}" | cut -d'"' -f2)
[ "$released" = "$version" ] || fail "the metainfo's latest release is $released, the package $version"

# The copyright file in the machine-readable format, as python-debian reads
# it strictly: every licence a Files paragraph names has its text.
/usr/bin/python3 - "$doc/copyright" <<'EOF'
import sys
from debian.copyright import Copyright

with open(sys.argv[1], encoding="utf-8") as file:
    copyright = Copyright(file, strict=True)
texts = {p.license.synopsis for p in copyright.all_license_paragraphs() if p.license.text}
for paragraph in copyright.all_files_paragraphs():
    name = paragraph.license.synopsis
    if not paragraph.license.text and name not in texts:
        sys.exit(f"copyright: no text for the licence {name} of {' '.join(paragraph.files)}")
    for pattern in paragraph.files:
        if pattern.endswith(","):
            sys.exit(f"copyright: file patterns are separated by spaces, not commas: {pattern}")
print("copyright: machine-readable, every licence with its text")
EOF

[ "$(id -u)" -eq 0 ] || { echo "skipped: installing a package needs root"; exit 77; }
if dpkg-query -W -f='${Status}' marrowleaf 2>/dev/null | grep -q 'install ok installed'; then
    echo "skipped: a marrowleaf package is installed already, and stays as it is"
    exit 77
fi

installed=true
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$deb" >/dev/null

version=$(/usr/bin/marrowleaf-cli --version)
echo "$version"
[[ $version == "marrowleaf-cli "* ]]
printf 'secret\n' >"$work/pw"
printf 'Sample text!\r\n' >"$work/plain"
/usr/bin/marrowleaf-cli encrypt --password-file "$work/pw" "$work/plain" -o "$work/text"
/usr/bin/marrowleaf-cli decrypt --password-file "$work/pw" "$work/text" -o "$work/back"
cmp "$work/plain" "$work/back"
for page in marrowleaf marrowleaf-cli; do
    man -w "$page" >/dev/null 2>&1 || [ -f "/usr/share/man/man1/$page.1.gz" ] || fail "no manual page for $page"
done
[ -f /usr/share/applications/marrowleaf.desktop ]

# The window starts and keeps running until it is stopped.
status=0
XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/marrowleaf || status=$?
[ "$status" -eq 124 ] || { echo "marrowleaf ended with status $status instead of running"; exit 1; }
echo "installed, both programs ran, removed"
