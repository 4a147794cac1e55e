#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Windows installer as an administrator and a user meet it, in a fresh
# Wine prefix: a silent install of a lower version, then this version's over
# it, leaving one Apps entry; the files installed are the zip's; the Start
# menu entry and the Apps entry read back as the shell reads them;
# marrowleaf-cli.exe found on PATH and its text read by the build machine's
# marrowleaf-cli and the other way round; the window started from the Start
# menu entry, its Encrypt equal to marrowleaf-cli's; then a silent uninstall,
# after which the prefix's files and registry hold nothing of ours.
# Usage: WindowsInstallerTest.sh BUILD_FOLDER LINUX_MARROWLEAF_CLI SHORTCUT_FIELDS.exe OUTPUT_FOLDER
set -euo pipefail
build=$1
cli=$2
shortcut_fields=$3
output=$4
icon="$(cd "$(dirname "$0")/../.." && pwd)/app/resources/icon/marrowleaf.ico"
name=windows-installer
# shellcheck source=tests/app/XSession.sh
. "$(dirname "$0")/XSession.sh"
# Wine's menu builder would copy the Start menu entry into the build
# machine's own menus, outside the prefix.
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all LANG=C.UTF-8 LC_ALL='' WINEDLLOVERRIDES=winemenubuilder.exe=d
at_exit+=("wineserver -k 2>/dev/null")
windows_path() { winepath -w "$1" 2>/dev/null; }
unix_path() { winepath -u "$1" 2>/dev/null; }

# ---- This version's installer, and one of a lower version made from the same files
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
older=0.9
[ "$(printf '%s\n' "$older" "$version" | sort -V | head -n 1)" = "$older" ] && [ "$older" != "$version" ] ||
    fail "version $version is not above $older"
pack() { # FOLDER [cpack options...]
    local folder=$1
    shift
    (cd "$build" && cpack -G External -B "$folder" "$@" >>"$scratch/cpack.log" 2>&1) || fail "cpack could not make the installer"
}
pack "$scratch/package"
pack "$scratch/older" -D CPACK_PACKAGE_VERSION=$older -D CPACK_PACKAGE_FILE_NAME=marrowleaf-$older-windows-x86_64
msi=$(ls "$scratch"/package/marrowleaf-"$version"-windows-x86_64.msi)
older_msi=$(ls "$scratch"/older/marrowleaf-$older-windows-x86_64.msi)
staged=$(ls -d "$scratch"/package/_CPack_Packages/*/External/marrowleaf-"$version"-windows-x86_64)
echo "installer: $(basename "$msi"), $(du -k "$msi" | cut -f1) KiB"

# ---- A fresh prefix, made without a display, and what it holds before
DISPLAY='' wineboot -i >"$scratch/wineboot.log" 2>&1
DISPLAY='' wineserver -w
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
system_path() { wine reg query "$environment_key" /v PATH | tr -d '\r' | sed -n 's/^ *PATH *REG_[A-Z_]* *//p'; }
path_before=$(system_path)
# What PATH holds beyond what it held before, the separators after it left
# out: Wine leaves the one it put before our folder when it takes the folder
# away (the upgrade's removal of the older version does that too); Windows
# takes both.
path_added() {
    local now
    now=$(system_path)
    [[ "$now" == "$path_before"* ]] || { echo "PATH no longer begins as before: $now"; return; }
    now=${now#"$path_before"}
    while [[ "$now" == ";"* ]]; do now=${now#;}; done
    echo "$now"
}
# The prefix's files and registry as text, once Wine has written the
# registry out: the times Wine stamps on keys left out.
listing() {
    DISPLAY='' wineserver -w
    (cd "$WINEPREFIX" && find drive_c | sort) >"$scratch/files.$1"
    (cd "$WINEPREFIX" && cat system.reg user.reg userdef.reg) | sed -E 's/^(\[.*\]) [0-9]+$/\1/; /^#time=/d' >"$scratch/registry.$1"
}
listing before

msiexec_quiet() { # ACTION FILE-OR-PRODUCT LOG-NAME
    local log=$3
    DISPLAY='' wine msiexec "$1" "$2" /qn /l*v "$(windows_path "$scratch")\\$log.msilog" </dev/null ||
        fail "msiexec $1 $2 ended with status $?; the end of its log: $(tail -n 15 "$scratch/$log.msilog" | tr -d '\r')"
}

# The keys under the Apps list whose DisplayName is Marrowleaf.
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
apps_entries() {
    wine reg query "$uninstall_key" /s | tr -d '\r' |
        awk '/^HKEY/ { key = $0 } $1 == "DisplayName" && $2 ~ /^REG_/ && $3 == "Marrowleaf" && NF == 3 { print key }'
}
one_line() { [ -n "$1" ] && [ "$(wc -l <<<"$1")" -eq 1 ]; }
value_of() { # KEY NAME
    wine reg query "$1" /v "$2" | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

# ---- The lower version, installed silently: one Apps entry
msiexec_quiet /i "$(windows_path "$older_msi")" install-older
older_entry=$(apps_entries)
one_line "$older_entry" || fail "after installing $older, Apps lists '$older_entry'"
[ "$(value_of "$older_entry" DisplayVersion)" = "$older" ] || fail "the older entry shows version $(value_of "$older_entry" DisplayVersion)"

# ---- marrowleaf-cli (the same file in both packages) from a console
# anywhere, through PATH; its text and the build machine's marrowleaf-cli's
# read by each other. Tested on the first install: Wine's msiexec leaves the separator before our folder when it takes
# the folder off PATH, as the upgrade does, and Wine's cmd stops searching
# PATH at the empty entry that follows. Windows takes both away.
[ "$(path_added)" = 'C:\Program Files\Marrowleaf\' ] || fail "the install added '$(path_added)' to PATH"
mkdir "$scratch/console"
cd "$scratch/console"
on_path() { setsid -w wine cmd /c marrowleaf-cli "$@" </dev/null; }
printf 'Installed, then run from PATH.\r\nZweite Zeile \xe4\xf6\xfc\n' >plain
printf 'correct horse\n' >password
on_path encrypt --password-file password plain -o windows.txt || fail "marrowleaf-cli on PATH could not encrypt"
"$cli" encrypt --password-file password plain -o linux.txt
cmp -s windows.txt linux.txt || fail "the installed marrowleaf-cli's text differs from the Linux one's"
"$cli" decrypt --password-file password windows.txt -o from-windows
on_path decrypt --password-file password linux.txt -o from-linux || fail "marrowleaf-cli on PATH could not decrypt"
cmp -s plain from-windows && cmp -s plain from-linux || fail "a text did not decrypt to its bytes"
echo "marrowleaf-cli on PATH: the same text as on Linux, each decrypts the other's"
cd "$scratch"

# ---- This version over it: one entry, this version's, our folder once on PATH
msiexec_quiet /i "$(windows_path "$msi")" install
entry=$(apps_entries)
one_line "$entry" || fail "after the upgrade Apps lists '$entry'"
[ "$entry" != "$older_entry" ] || fail "the upgrade kept the older product's entry"
product=${entry##*\\}
[ "$(path_added)" = 'C:\Program Files\Marrowleaf\' ] || fail "after the upgrade PATH ends in '$(path_added)'"
echo "upgraded $older to $version: one Apps entry, $product"

# ---- The Apps entry: name, version, publisher; the icon, which Apps takes
# from the product's record in the installer's registry
[ "$(value_of "$entry" DisplayVersion)" = "$version" ] || fail "Apps shows version '$(value_of "$entry" DisplayVersion)'"
[ "$(value_of "$entry" Publisher)" = "Marrowleaf developers" ] || fail "Apps shows publisher '$(value_of "$entry" Publisher)'"
products_key='HKLM\Software\Classes\Installer\Products'
product_record=$(wine reg query "$products_key" /s | tr -d '\r' |
    awk '/^HKEY/ { key = $0 } $1 == "ProductName" && $3 == "Marrowleaf" && NF == 3 { print key }')
one_line "$product_record" || fail "installed products named Marrowleaf: '$product_record'"
product_icon=$(unix_path "$(value_of "$product_record" ProductIcon)")
cmp -s "$product_icon" "$icon" || fail "the Apps icon '$product_icon' is not the program's icon"
echo "Apps entry: Marrowleaf $version by Marrowleaf developers, with the program's icon"

# ---- The files: the zip's, in Program Files
folder="$WINEPREFIX/drive_c/Program Files/Marrowleaf"
diff -r "$staged" "$folder" >"$scratch/files.diff" || fail "the installed files differ from the zip's: $(head -n 5 "$scratch/files.diff")"
echo "C:\\Program Files\\Marrowleaf holds the zip's $(find "$staged" -type f | wc -l) files"

# ---- The Start menu entry, as the shell reads it. Wine puts an entry for
# the whole machine in the user's Start menu; Windows puts it in the one all
# users share: either is taken.
mapfile -t shortcuts < <(find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/Marrowleaf.lnk')
[ ${#shortcuts[@]} -eq 1 ] || fail "Start menu entries named Marrowleaf: ${shortcuts[*]:-none}"
mapfile -t fields < <(wine "$shortcut_fields" "$(windows_path "${shortcuts[0]}")" </dev/null | tr -d '\r')
[ "${fields[0]:-}" = 'C:\Program Files\Marrowleaf\marrowleaf.exe' ] || fail "the Start menu entry starts '${fields[0]:-}'"
[ "${fields[1]%\\}" = 'C:\Program Files\Marrowleaf' ] || fail "the Start menu entry starts in '${fields[1]:-}'"
cmp -s "$(unix_path "${fields[2]}")" "$icon" && [ "${fields[3]}" = 0 ] ||
    fail "the Start menu entry's icon is '${fields[2]}', index ${fields[3]}"
echo "Start menu entry: ${fields[0]}, with the program's icon"

# ---- The window, started from the Start menu entry
# Wine's server and desktop from the commands above, started without a
# display, end first: a program started while they run shows no window.
wineserver -w
start_x_session
wine start /wait /unix "${shortcuts[0]}" >"$scratch/program.log" 2>&1 &
program_pid=$!
started+=("$program_pid")
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Marrowleaf$' | head -n 1) ||
    fail "the main window did not appear"
sleep 1
text='Started from the Start menu, encrypted in the window.'
password='not an easy one'
click "$window" 200 300                 # editor, which starts with a sample text
xdotool key --clearmodifiers ctrl+a Delete
xdotool type --delay 40 "$text"
[ "$(editor_text)" = "$text" ] || fail "the editor shows '$(clipboard)' after typing '$text'"
type_password_and_encrypt "$window" "$password" 40
printf '%s' "$password" >"$scratch/window-password"
expected=$(printf '%s' "$text" | "$cli" encrypt --password-file "$scratch/window-password")
[ "$(editor_text)" = "$expected" ] || fail "the window's line is '$(clipboard)', marrowleaf-cli's '$expected'"
import -window root "$output/windows-installer-encrypted.png"
echo "the installed window's Encrypt equals marrowleaf-cli's"
close_and_expect_exit_zero "$window" 20

# ---- Uninstall, as Apps does it, by the product code: nothing of ours left
msiexec_quiet /x "$product" uninstall
listing after
[ -z "$(apps_entries)" ] || fail "Apps still lists $(apps_entries)"
[ -z "$(path_added)" ] || fail "the uninstall left '$(path_added)' on PATH"
# New files and folders: only Windows Installer's own, empty, cache folder.
comm -13 "$scratch/files.before" "$scratch/files.after" >"$scratch/files.new"
while IFS= read -r path; do
    [ "$path" = drive_c/windows/Installer ] && [ -z "$(ls -A "$WINEPREFIX/$path")" ] ||
        fail "the uninstall left $path (new: $(tr '\n' ' ' <"$scratch/files.new"))"
done <"$scratch/files.new"
# New registry keys: only empty ones (Windows Installer's own parents of
# the product's keys), and no line anywhere naming us or our products.
awk 'NR == FNR { if (/^\[/) known[$0] = 1; next }
     /^\[/ { key = $0; fresh = !(key in known); next }
     fresh && NF { print key ": " $0 }' "$scratch/registry.before" "$scratch/registry.after" >"$scratch/registry.new"
[ ! -s "$scratch/registry.new" ] || fail "the uninstall left registry values: $(head -n 5 "$scratch/registry.new")"
ours="marrowleaf|${product}|${older_entry##*\\}|91A40DBD-2EC1-40E6-B92A-E5859EA6E645"
ours="${ours//[\{\}]/}"
grep -i -E "$ours" "$scratch/registry.after" | grep -v -x -F -f "$scratch/registry.before" >"$scratch/registry.ours" || true
[ ! -s "$scratch/registry.ours" ] || fail "the registry still names us: $(head -n 5 "$scratch/registry.ours")"
echo "after the uninstall: nothing of ours in the prefix's files or registry"
echo "PASS"
