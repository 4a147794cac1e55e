#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The Linux and the Windows marrowleaf-cli turn the same bytes and password
# into the same classic text, and each decrypts the other's; in the age
# format, each and Debian's age read what the others wrote.
#   SameTextOnLinuxAndWindows.sh LINUX_PROGRAM AGE_ON_TERMINAL WINDOWS_PROGRAM.exe EMULATOR...
set -uo pipefail
linux=$1
age_on_terminal=$2
windows=$3
shift 3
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

# age texts differ on each run (a fresh salt and file key): the Windows text
# read by the Linux program and by age -d, and the texts of both read by the
# Windows program.
# age_both_ways NAME PASSWORD: plain holds the input.
age_both_ways() {
    local name=$1
    printf '%s\n' "$2" >pw
    on_windows encrypt --format age --password-file pw plain -o windows.age || fail "$name: Windows age encrypt"
    [ "$(head -n 1 windows.age)" = "-----BEGIN AGE ENCRYPTED FILE-----" ] || fail "$name: the Windows text is not armoured age"
    "$linux" decrypt --password-file pw windows.age >from-windows || fail "$name: Linux decrypt of the Windows age text"
    cmp -s plain from-windows || fail "$name: Linux did not decrypt the Windows age text"
    : >by-age # age -o creates its file at the first byte it writes
    "$age_on_terminal" pw -d -o by-age windows.age || fail "$name: age -d of the Windows text"
    cmp -s plain by-age || fail "$name: age -d did not decrypt the Windows text"
    "$linux" encrypt --format age --password-file pw plain -o linux.age || fail "$name: Linux age encrypt"
    on_windows decrypt --password-file pw linux.age -o from-linux || fail "$name: Windows decrypt of the Linux age text"
    cmp -s plain from-linux || fail "$name: Windows did not decrypt the Linux age text"
    rm -f age.age
    "$age_on_terminal" pw -p -a -o age.age plain || fail "$name: age -p -a"
    on_windows decrypt --password-file pw age.age -o from-age || fail "$name: Windows decrypt of age's text"
    cmp -s plain from-age || fail "$name: Windows did not decrypt age's text"
}

: >plain
age_both_ways "age, empty input" 'pw'
printf 'first\r\nsecond\n\x1a\x00\xff end\r' >plain
age_both_ways "age, line breaks, Ctrl+Z and zero, UTF-8 password" $'p\xc3\xa4ssw\xc3\xb6rd'
head -c 300000 /dev/urandom >plain
age_both_ways "age, 300 kB of random bytes" 'pw'

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
