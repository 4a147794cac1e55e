#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Linux and the Windows marrowleaf-cli turn the same bytes and password
# into the same text, and each decrypts the other's.
#   SameTextOnLinuxAndWindows.sh LINUX_PROGRAM WINDOWS_PROGRAM.exe EMULATOR...
set -uo pipefail
linux=$1
windows=$2
shift 2
emulator=("$@")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
on_windows() { setsid -w "${emulator[@]}" "$windows" "$@" </dev/null; }

# case NAME PASSWORD-FILE-BYTES: plain holds the input.
same_text() {
    local name=$1
    printf '%b' "$2" >pw
    "$linux" encrypt --password-file pw plain -o linux.txt || fail "$name: Linux encrypt"
    on_windows encrypt --password-file pw plain -o windows.txt || fail "$name: Windows encrypt"
    cmp -s linux.txt windows.txt || fail "$name: the texts differ"
    on_windows decrypt --password-file pw linux.txt -o from-linux || fail "$name: Windows decrypt"
    "$linux" decrypt --password-file pw windows.txt >from-windows || fail "$name: Linux decrypt"
    cmp -s plain from-linux || fail "$name: Windows did not decrypt the Linux text"
    cmp -s plain from-windows || fail "$name: Linux did not decrypt the Windows text"
}

: >plain
same_text "empty input" 'pw\n'
printf 'a' >plain
same_text "one byte" 'pw\n'
printf 'first\r\nsecond\n\x1a\x00\xff end\r' >plain
same_text "line breaks, Ctrl+Z and zero" 'pw\n'
same_text "password with CR LF" 'correct horse\r\nnext line\r\n'
same_text "password without a line break" 'no break'
same_text "UTF-8 password" 'p\xc3\xa4ssw\xc3\xb6rd \xe2\x82\xac\n'
same_text "empty password" '\n'
printf 'Grüße, 漢字 and emoji 😀\n' >plain
same_text "UTF-8 text" 'pw\n'
head -c 300000 /dev/urandom >plain
same_text "300 kB of random bytes" 'pw\n'

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
