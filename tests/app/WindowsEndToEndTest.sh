#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Windows package as a user gets it: the zip unpacked into a fresh Wine
# prefix with nothing else installed, marrowleaf.exe started on its own X
# server with a window manager and driven from outside. The text is in the
# prefix's ANSI code page, 1252: what the window encrypts must equal what
# the build machine's marrowleaf-cli makes of the same bytes, and Open and
# Save must keep a file's bytes exactly.
# The same text encrypted in the age format is saved, and Debian's age opens
# the file. Files planted in the folder above the program's are not loaded.
# Usage: WindowsEndToEndTest.sh BUILD_FOLDER LINUX_MARROWLEAF_CLI OUTPUT_FOLDER AGE_ON_TERMINAL PLANTED_STYLE.dll
set -euo pipefail
build=$1
cli=$2
output=$3
age_on_terminal=$4
planted_style=$5
name=windows-e2e
# shellcheck source=tests/app/XSession.sh
. "$(dirname "$0")/XSession.sh"
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=
at_exit+=("wineserver -k 2>/dev/null")

# ---- The zip, as scripts/package-windows makes it, unpacked
(cd "$build" && cpack -G ZIP -B "$scratch/package" >"$scratch/cpack.log" 2>&1) || fail "cpack could not make the zip"
zip=$(ls "$scratch"/package/marrowleaf-*-windows-x86_64.zip)
mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$zip")
program=$(ls "$scratch"/unpacked/*/marrowleaf.exe)
# Another program's Qt in the folder above (Downloads, say): the mark by
# which Qt takes a folder for its installation, and a style plugin that
# leaves a file beside itself when it is loaded.
mkdir -p "$scratch/unpacked/lib" "$scratch/unpacked/plugins/styles"
: >"$scratch/unpacked/lib/libQt6Core.a"
cp "$planted_style" "$scratch/unpacked/plugins/styles/"
planted_mark="$scratch/unpacked/plugins/styles/$(basename "$planted_style").loaded"
echo "zip: $(basename "$zip"), $(du -k "$zip" | cut -f1) KiB"

# ---- A fresh prefix, made without a display
DISPLAY='' wineboot -i >"$scratch/wineboot.log" 2>&1
DISPLAY='' wineserver -w

# ---- X server and window manager of our own, with a German keyboard: its
# letters beyond ASCII are keys of their own, which Wine reads at its start
# (xdotool's borrowed key codes for other characters do not reach Wine). The
# layout is set once a client stays connected: the server resets its
# keyboard when the last one leaves.
start_x_session
setxkbmap de || fail "setxkbmap failed on $DISPLAY"
setxkbmap -query | grep -q 'layout: *de' || fail "no German keyboard layout on $DISPLAY"

# ---- The program
# A fake browser, found first: Wine hands a web address the shell opens to
# the Linux side's xdg-open.
mkdir "$scratch/bin"
cat >"$scratch/bin/xdg-open" <<FAKE
#!/bin/sh
printf '%s\n' "\$1" >>"$scratch/opened"
FAKE
chmod +x "$scratch/bin/xdg-open"
PATH="$scratch/bin:$PATH" wine "$program" >"$scratch/program.log" 2>&1 &
program_pid=$!
started+=("$program_pid")
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Marrowleaf$' | head -n 1) ||
    fail "the main window did not appear"
sleep 1
[ -e "$planted_mark" ] && fail "marrowleaf.exe loaded the style plugin planted in the folder above its own"
echo "the style plugin planted in the folder above was not loaded"

# Types a file name into Qt's file dialog with this title, and presses Enter.
answer_file_dialog() {
    timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" >/dev/null || fail "the $1 dialog did not appear"
    sleep 0.5
    xdotool type --delay 20 "$2"
    xdotool key --clearmodifiers Return
    eventually sh -c "! xdotool search --onlyvisible --name '^$1\$'" || fail "the $1 dialog did not close"
    sleep 0.5
}

# ---- Text beyond ASCII and a password typed on a German keyboard, Encrypt
# Only characters of the keyboard's own keys and Shift: what AltGr types
# (€, ³, µ) reaches Qt's window under Wine as nothing at all, whether
# xdotool presses AltGr at once or holds it, while Wine's own Notepad takes
# it held; the euro sign, the code page's byte 0x80, comes in by Open below.
text='Grüße aus Köln, Öl und Maß: 5 § 2 °'
password='pässwörd'
# Typed once more if the keyboard lagged on a loaded machine; a fault of the
# editor shows twice.
for attempt in 1 2; do
    click "$window" 200 300             # editor
    xdotool key --clearmodifiers ctrl+a Delete
    xdotool type --delay 80 "$text"
    shown=$(editor_text)
    [ "$shown" = "$text" ] && break
    echo "typed '$text', the editor shows '$shown' (attempt $attempt)"
done
[ "$shown" = "$text" ] || fail "the editor shows '$shown' after typing '$text'"
import -window root "$output/windows-e2e-typed.png"
type_password_and_encrypt "$window" "$password" 80
printf '%s' "$password" | iconv -f UTF-8 -t CP1252 >"$scratch/password"
expected=$(printf '%s' "$text" | iconv -f UTF-8 -t CP1252 | "$cli" encrypt --password-file "$scratch/password")
shown=$(editor_text)
[ "$shown" = "$expected" ] || fail "the window's line is '$shown', marrowleaf-cli's for the CP1252 bytes '$expected'"
echo "encrypted line equals marrowleaf-cli's for the same CP1252 bytes"
import -window root "$output/windows-e2e-encrypted.png"

# ---- The same password typed on marrowleaf-cli.exe's console: it decrypts
# the window's line, and the window decrypts its line of the same text
# shellcheck source=tests/support/WineConsole.sh
. "$(dirname "$0")/../support/WineConsole.sh"
console_program=(wine "$(dirname "$program")/marrowleaf-cli.exe")
console_log="$scratch/console.log"
printf '%s' "$text" | iconv -f UTF-8 -t CP1252 >"$scratch/text-cp1252"
click "$window" 200 300
xdotool key --clearmodifiers ctrl+s
answer_file_dialog 'Save As' "Z:$scratch/window-line.txt"
eventually test -s "$scratch/window-line.txt" || fail "Save wrote no file"
(cd "$scratch" && typed "$password" "test -e from-window" decrypt window-line.txt -o from-window) ||
    fail "marrowleaf-cli.exe decrypt with the typed password failed: $(tr -d '\r' <"$console_log")"
cmp "$scratch/text-cp1252" "$scratch/from-window" || fail "marrowleaf-cli.exe with the typed password did not decrypt the window's line"
(cd "$scratch" && typed "$password" "test -e cli-line.txt" encrypt text-cp1252 -o cli-line.txt) ||
    fail "marrowleaf-cli.exe encrypt with the typed password failed: $(tr -d '\r' <"$console_log")"
click "$window" 45 20                   # Open...
answer_file_dialog Open "Z:$scratch/cli-line.txt"
click "$window" 669 20                  # Decrypt
[ "$(editor_text)" = "$text" ] || fail "Decrypt of marrowleaf-cli.exe's line shows '$(clipboard)', expected '$text'"
echo "the password typed in the window and on marrowleaf-cli.exe's console decrypts the other's text"

# ---- The age format, picked on the Encrypt button's arrow: saved, opened by
# age -d with the same CP1252 password bytes, and decrypted again
click "$window" 622 20                  # Encrypt's arrow
sleep 0.5
xdotool key --clearmodifiers Down Down Return
sleep 0.5
encrypt_confirmed "$window" "$password" 80
age_armour_shown() { editor_text | head -n 1 | tr -d '\r' | grep -qx -- '-----BEGIN AGE ENCRYPTED FILE-----'; }
eventually age_armour_shown || fail "Encrypt with age picked shows '$(clipboard | head -n 3)'"
import -window root "$output/windows-e2e-age.png"
click "$window" 200 300
xdotool key --clearmodifiers ctrl+s
answer_file_dialog 'Save As' "Z:$scratch/text.age"
eventually test -s "$scratch/text.age" || fail "Save wrote no age file"
sleep 0.5
"$age_on_terminal" "$scratch/password" -d -o "$scratch/by-age.txt" "$scratch/text.age" || fail "age -d did not open the saved file"
cmp <(printf '%s' "$text" | iconv -f UTF-8 -t CP1252) "$scratch/by-age.txt" || fail "age -d gave other bytes than the text's CP1252 bytes"
echo "age -d opens the window's saved age text: the text's CP1252 bytes"
click "$window" 669 20                  # Decrypt
text_back() { [ "$(editor_text)" = "$text" ]; }
eventually text_back || fail "Decrypt of the age text shows '$(clipboard)', expected '$text'"
echo "Decrypt brings the text back from the age format"

# ---- Ctrl+F finds a word whatever its case, the umlaut in the code page's byte
click "$window" 200 300
xdotool key --clearmodifiers ctrl+Home ctrl+f
timeout 30 xdotool search --sync --onlyvisible --name '^Find$' >/dev/null || fail "Ctrl+F did not open the find dialog"
sleep 0.5
xdotool type --delay 80 'köln'
xdotool key --clearmodifiers Return
sleep 0.3
xdotool key --clearmodifiers Escape
eventually sh -c "! xdotool search --onlyvisible --name '^Find\$'" || fail "Esc did not close the find dialog"
sleep 0.5
xdotool key --clearmodifiers ctrl+c
sleep 0.5
[ "$(clipboard)" = "Köln" ] || fail "Ctrl+F, 'köln' and Enter selected '$(clipboard)'"
echo "Ctrl+F found 'Köln'"

# ---- Open and Save keep a CP1252 file's bytes, one it cannot show included
printf 'caf\xe9 \x80 na\xefve\r\nunassigned \x81 byte\r\n\xe0 la fin' >"$scratch/in.txt"
click "$window" 45 20                   # Open...
answer_file_dialog Open "Z:$scratch/in.txt"
shown=$(editor_text)
# The byte Windows-1252 does not assign is copied as U+FFFD.
[ "$shown" = "$(printf 'café € naïve\nunassigned \xef\xbf\xbd byte\nà la fin')" ] || fail "after Open the editor shows '$shown'"
import -window root "$output/windows-e2e-opened.png"

click "$window" 200 300                 # Save, with its key
xdotool key --clearmodifiers ctrl+s
answer_file_dialog 'Save As' "Z:$scratch/out.txt"
eventually test -e "$scratch/out.txt" || fail "Save wrote no file"
sleep 0.5
cmp "$scratch/in.txt" "$scratch/out.txt" || fail "Save did not write the bytes Open read"
echo "Open and Ctrl+S kept the CP1252 bytes exactly"

# ---- About: a picture click goes through the shell to the browser
click "$window" 747 20                  # About
about=$(timeout 30 xdotool search --sync --onlyvisible --name '^About Marrowleaf version 1.0$' | head -n 1) ||
    fail "the About window did not appear"
sleep 0.5
click "$about" 308 204                  # upper picture
picture_opened() { grep -qx 'https://marrowleaf.example.org/pictures' "$scratch/opened"; }
eventually picture_opened || fail "the picture click did not reach the browser"
echo "picture click opened $(cat "$scratch/opened") through the shell"
import -window root "$output/windows-e2e-about.png"
xdotool windowactivate --sync "$about" key --clearmodifiers alt+F4

# ---- Closing the main window ends the program with exit code 0
close_and_expect_exit_zero "$window" 20
echo "PASS"
