#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Starts the real program on its own X server with a window manager, drives it
# from outside like a user, and checks what the user would see.
# Usage: EndToEndTest.sh PROGRAM OUTPUT_FOLDER
set -euo pipefail
program=$1
output=$2
name=e2e
# shellcheck source=tests/app/XSession.sh
. "$(dirname "$0")/XSession.sh"
start_x_session

# ---- The command line: --help and --version answer without a display;
# wrong usage says so with status 2
env -u DISPLAY "$program" --help >"$scratch/help" || fail "--help ended with status $?"
grep -qx 'Usage: marrowleaf \[FILE\]' "$scratch/help" || fail "--help printed: $(cat "$scratch/help")"
version=$(env -u DISPLAY "$program" --version) || fail "--version ended with status $?"
[[ $version =~ ^marrowleaf\ [0-9]+\.[0-9]+ ]] || fail "--version printed '$version'"
status=0
env -u DISPLAY "$program" --help >/dev/full 2>"$scratch/full" || status=$?
[ "$status" -eq 1 ] && grep -qx 'marrowleaf: cannot write standard output' "$scratch/full" ||
    fail "--help into a full disk ended with status $status and said: $(cat "$scratch/full")"
for arguments in "one two" "--bogus" "--bogus file"; do
    status=0
    # shellcheck disable=SC2086 # split on purpose
    "$program" $arguments >"$scratch/usage.out" 2>"$scratch/usage" || status=$?
    [ "$status" -eq 2 ] || fail "'marrowleaf $arguments' ended with status $status, not 2"
    [ ! -s "$scratch/usage.out" ] && grep -qx 'Usage: marrowleaf \[FILE\]' "$scratch/usage" ||
        fail "'marrowleaf $arguments' said: $(cat "$scratch/usage")"
done
echo "command line: --help, --version, an answer that cannot be written, and wrong usage"

# ---- A fake browser, found before any real one: it notes what it was asked to open
mkdir "$scratch/bin"
cat >"$scratch/bin/xdg-open" <<FAKE
#!/bin/sh
printf '%s\n' "\$1" >>"$scratch/opened"
FAKE
chmod +x "$scratch/bin/xdg-open"

# ---- The program
mkdir -m 700 "$scratch/runtime"
PATH="$scratch/bin:$PATH" XDG_RUNTIME_DIR="$scratch/runtime" "$program" >"$scratch/program.log" 2>&1 &
program_pid=$!
started+=("$program_pid")
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Marrowleaf$' | head -n 1) ||
    fail "the main window did not appear"
# The window holds the text and the password in the clear: no core file may keep them.
grep -Eq '^Max core file size +0 +0 ' "/proc/$program_pid/limits" ||
    fail "the window may leave a core file: $(grep 'core file' "/proc/$program_pid/limits")"

# The outer rectangle is the frame window's, the client's parent.
outer_rectangle() {
    local frame
    frame=$(xwininfo -id "$1" -tree | awk '/Parent window id/ { print $4 }')
    xwininfo -id "$frame" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { print x "," y " " w "x" h }'
}
main_window_in_place() { [ "$(outer_rectangle "$window")" = "801,174 800x671" ]; }
eventually main_window_in_place ||
    fail "main window outer rectangle is $(outer_rectangle "$window"), expected 801,174 800x671"
echo "main window: $(outer_rectangle "$window")"

# ---- Type a text and a password, press Encrypt
text='Marrowleaf end to end: 0123456789 abcdefghijklmnopqrstuvwxyz, long enough that its encrypted line wraps: ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 abcdefghijklmnopqrstuvwxyz'
password='not an easy one'
click "$window" 200 300                 # editor
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$text"
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.3
[ "$(xclip -o -selection primary)" = "$text" ] || fail "the selected text is not the primary selection"
[ "$(xclip -o -selection clipboard)" = "$text" ] || fail "Ctrl+C did not copy the text"
click "$window" 300 20                  # password box: a click empties it
xdotool type --delay 20 "$password"
click "$window" 591 20                  # Encrypt (left W - 246 = 554)
# The masked password is asked once more.
confirm=$(timeout 20 xdotool search --sync --onlyvisible --name '^Confirm Password$' | head -n 1) ||
    fail "Encrypt did not ask for the password again"
xdotool windowactivate --sync "$confirm" type --delay 20 "$password"
xdotool key --clearmodifiers Return
sleep 0.3

# ---- Encrypt takes back the plain text the editor offered to other programs
for selection in primary clipboard; do
    left=$(xclip -o -selection "$selection" 2>/dev/null || true)
    [ -z "$left" ] || fail "after Encrypt the $selection selection still holds '$left'"
done
echo "Encrypt took back the primary selection and the clipboard"

# ---- Read the editor back through the clipboard
click "$window" 200 300
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.3
shown=$(xclip -o -selection clipboard)

# ---- The same text encrypted by OpenSSL
key="$(printf '%s' "$password" | openssl dgst -sha1 -r | cut -c1-40)00000000"
iv=$(head -c 16 /dev/zero | openssl enc -aes-192-ecb -K "$key" -nopad | od -An -tx1 | tr -d ' \n')
expected=$(printf '%s' "$text" | openssl enc -aes-192-cfb8 -K "$key" -iv "$iv" | base64 -w0)
[ "$shown" = "$expected" ] || fail "editor shows '$shown', OpenSSL gives '$expected'"
echo "encrypted text matches OpenSSL"

import -window root "$output/e2e-main.png"

# ---- Edit behind the long wrapped line: type, select, copy, paste, undo
click "$window" 200 300
xdotool key --clearmodifiers ctrl+End
xdotool type --delay 20 ' word'
xdotool key --clearmodifiers shift+ctrl+Left ctrl+c
sleep 0.3
[ "$(xclip -o -selection clipboard)" = "word" ] || fail "Shift+Ctrl+Left and Ctrl+C copied '$(xclip -o -selection clipboard)'"
xdotool key --clearmodifiers End ctrl+v ctrl+v ctrl+z
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.3
[ "$(xclip -o -selection clipboard)" = "$expected wordword" ] || fail "after paste and undo: '$(xclip -o -selection clipboard)'"
echo "typed, selected, copied, pasted and undone"
# A byte that is not UTF-8 arrives through the editor's own clipboard type and shows as a marker.
xdotool key --clearmodifiers ctrl+End Return
printf 'caf\xe9 marker' | xclip -selection clipboard -t application/x-marrowleaf-bytes
sleep 0.3
xdotool key --clearmodifiers ctrl+v
sleep 0.5
import -window root "$output/e2e-editor.png"

# ---- Mouse gestures on one short row: double-click, drag to move, Ctrl+drag
# to copy, triple-click. The editor's first row is at about y 62; "beta" lies
# between x 45 and 75 in the 13-pixel font.
copied() {
    xdotool key --clearmodifiers ctrl+c
    sleep 0.3
    xclip -o -selection clipboard
}
whole_text() {
    xdotool key --clearmodifiers ctrl+a
    copied
}
drag() { # x0 x1 on the first row, then any keys held
    xdotool mousemove --window "$window" "$1" 62 mousedown 1
    for x in $(seq "$1" 40 "$2") "$2"; do
        xdotool mousemove --window "$window" "$x" 62
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.3
}
click "$window" 200 300
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 'alpha beta gamma'
xdotool mousemove --window "$window" 60 62 click --repeat 2 --delay 80 1
sleep 0.3
[ "$(copied)" = "beta" ] || fail "a double-click selected '$(copied)'"
drag 60 400
[ "$(whole_text)" = "alpha  gammabeta" ] || fail "dragging the word moved it to '$(whole_text)'"
xdotool key --clearmodifiers ctrl+z
[ "$(whole_text)" = "alpha beta gamma" ] || fail "one undo after the move left '$(whole_text)'"
xdotool mousemove --window "$window" 60 62 click --repeat 2 --delay 80 1
sleep 0.5
xdotool keydown ctrl
drag 60 400
xdotool keyup ctrl
[ "$(whole_text)" = "alpha beta gammabeta" ] || fail "Ctrl+dragging the word copied it to '$(whole_text)'"
xdotool mousemove --window "$window" 60 62 click --repeat 3 --delay 80 1
sleep 0.3
[ "$(copied)" = "alpha beta gammabeta" ] || fail "a triple-click selected '$(copied)'"
echo "double-click, drag to move, Ctrl+drag to copy and triple-click"

# ---- Find and replace with the keys: Ctrl+F, Enter, Esc; Ctrl+H, Replace All, Ctrl+Z
xdotool key --clearmodifiers ctrl+Home ctrl+f
timeout 20 xdotool search --sync --onlyvisible --name '^Find$' >/dev/null || fail "Ctrl+F did not open the find dialog"
xdotool type --delay 20 'BETA'
xdotool key --clearmodifiers Return Return Escape
sleep 0.5
[ "$(copied)" = "beta" ] || fail "Enter twice and Esc left '$(copied)' selected"
xdotool key --clearmodifiers ctrl+h
timeout 20 xdotool search --sync --onlyvisible --name '^Replace$' >/dev/null || fail "Ctrl+H did not open the replace dialog"
xdotool key --clearmodifiers alt+p
xdotool type --delay 20 'gamma'
xdotool key --clearmodifiers alt+a Escape
sleep 0.5
[ "$(whole_text)" = "alpha gamma gammagamma" ] || fail "Replace All gave '$(whole_text)'"
xdotool key --clearmodifiers ctrl+z
[ "$(whole_text)" = "alpha beta gammabeta" ] || fail "one undo after Replace All left '$(whole_text)'"
import -window root "$output/e2e-find.png"
echo "Ctrl+F, Enter and Esc; Ctrl+H and Replace All, undone in one step"

# ---- About: its window in place, a picture click reaches the browser
click "$window" 747 20                  # About (left W - 90 = 710)
about=$(timeout 20 xdotool search --sync --onlyvisible --name '^About Marrowleaf version 1.0$' | head -n 1) ||
    fail "the About window did not appear"
about_in_place() { outer_rectangle "$about" | grep -q '^496,136 '; }
eventually about_in_place || fail "About window outer rectangle is $(outer_rectangle "$about"), expected it at 496,136"
about_client=$(xwininfo -id "$about" | awk '/^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { print w "x" h }')
[ "$about_client" = "615x539" ] || fail "About window client area is $about_client, expected 615x539"
echo "About window: $(outer_rectangle "$about"), client $about_client"

click "$about" 308 204                  # upper picture
picture_opened() { grep -qx 'https://marrowleaf.example.org/pictures' "$scratch/opened"; }
eventually picture_opened || fail "the picture click did not reach the browser"
echo "picture click opened $(cat "$scratch/opened")"
import -window root "$output/e2e-about.png"

# Closing it only hides it.
xdotool windowactivate --sync "$about" key --clearmodifiers alt+F4
about_hidden() { ! xdotool search --onlyvisible --name '^About Marrowleaf version 1.0$'; }
eventually about_hidden || fail "the About window did not close"
kill -0 "$program_pid" 2>/dev/null || fail "closing the About window ended the program"

# ---- A second window, with a file named on the command line: placed a
# title bar down and right of the first, the file's text in its editor
printf 'first line\nsecond line' >"$scratch/argument.txt"
"$program" "$scratch/argument.txt" >"$scratch/second.log" 2>&1 &
second_pid=$!
started+=("$second_pid")
other_window() { xdotool search --onlyvisible --name '^Marrowleaf$' | grep -vx "$window" | head -n 1; }
eventually other_window || fail "the second window did not appear"
second=$(other_window)
client_y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $NF }')
title_bar=$((client_y - 174))
expected="$((801 + title_bar)),$((174 + title_bar)) 800x671"
second_in_place() { [ "$(outer_rectangle "$second")" = "$expected" ]; }
eventually second_in_place || fail "second window outer rectangle is $(outer_rectangle "$second"), expected $expected"
click "$second" 200 300
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.3
[ "$(xclip -o -selection clipboard)" = $'first line\nsecond line' ] ||
    fail "the second window holds '$(xclip -o -selection clipboard)', not the file"
xdotool key --clearmodifiers ctrl+z ctrl+a ctrl+c
sleep 0.3
[ "$(xclip -o -selection clipboard)" = "Sample text!" ] || fail "Undo after the file left '$(xclip -o -selection clipboard)'"
echo "second window at $(outer_rectangle "$second") with the file, undoable"
xdotool windowactivate --sync "$second" key --clearmodifiers alt+F4
wait "$second_pid" || fail "the second window's program ended with status $?"

# ---- Closing the main window ends the program with exit code 0
close_and_expect_exit_zero "$window" 10
echo "PASS"
