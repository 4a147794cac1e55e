#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# marrowleaf-cli.exe as a user on Windows runs it: bytes through standard
# input and output unchanged, file names beyond the ANSI code page, OUT
# replaced whole or not at all, one line of error and the exit status.
#   WindowsProgramTest.sh PROGRAM.exe EMULATOR...
set -uo pipefail
program=$1
shift
emulator=("$@")
support=$(cd "$(dirname "$0")/../support" && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
# Without a session of its own, Wine would find the terminal the tests were
# started from and ask it for a password.
cli() { setsid -w "${emulator[@]}" "$program" "$@"; }
# expect STATUS MESSAGE COMMAND...: exit status and the one line on standard
# error (Windows ends it with CR LF).
expect() {
    local status=$1 message=$2 got err
    shift 2
    err=$(
        cli "$@" 2>&1 >/dev/null </dev/null | tr -d '\r'
        exit "${PIPESTATUS[0]}"
    )
    got=$?
    [ "$got" = "$status" ] || fail "$*: exit status $got, not $status"
    [ "$err" = "$message" ] || fail "$*: said '$err', not '$message'"
}

printf 'pw\n' >pw
# Line breaks of both kinds, Ctrl+Z (the text-mode end of a file), a zero byte.
printf 'first\r\nsecond\n\x1a third \x00 end\r' >plain

# Through standard input and output, and back.
cli encrypt --password-file pw <plain >text || fail "encrypt through a pipe"
cli decrypt --password-file pw <text >back || fail "decrypt through a pipe"
cmp -s plain back || fail "bytes changed on their way through standard input and output"
[ "$(tail -c 1 text | od -An -c | tr -d ' ')" = '\n' ] || fail "the text does not end with one LF"
grep -q $'\r' text && fail "the text holds a CR"

# Names beyond the ANSI code page, as Wine stores them: UTF-8 on this side.
cp plain 'plain ü€ж.bin'
cli encrypt --password-file pw 'plain ü€ж.bin' -o 'text ñ漢.txt' || fail "encrypt with a UTF-8 name"
cmp -s text 'text ñ漢.txt' || fail "the output named in UTF-8 is missing or differs"

# OUT replaced whole, nothing left beside it; a failed run leaves it as it was.
printf 'old contents\n' >out
cli encrypt --password-file pw plain -o out || fail "replacing an existing OUT"
cmp -s text out || fail "OUT was not replaced"
expect 1 "marrowleaf-cli: cannot open 'missing': No such file or directory" \
    encrypt --password-file pw missing -o out
expect 1 "marrowleaf-cli: cannot open password file 'nope': No such file or directory" \
    encrypt --password-file nope plain -o out
cmp -s text out || fail "a failed run changed OUT"
mkdir folder
expect 1 "marrowleaf-cli: cannot write 'folder': Is a directory" encrypt --password-file pw plain -o folder
expected_entries=$(printf '%s\n' back folder out pw plain 'plain ü€ж.bin' text 'text ñ漢.txt' | sort)
[ "$(ls -A | sort)" = "$expected_entries" ] || fail "files left behind: $(ls -A | tr '\n' ' ')"

# OUT named up to the file system's limit (255 bytes here, as Wine keeps
# names in UTF-8): the new file's name beside it is cut to fit, between
# characters (127 + 64 two-byte characters), new OUT or existing.
for name in "$(printf 'n%.0s' $(seq 240))" "$(printf 'n%.0s' $(seq 250))" "$(printf 'n%.0s' $(seq 255))" \
    "$(printf 'e%.0s' $(seq 127))$(printf 'é%.0s' $(seq 64))"; do
    for existing in false true; do
        $existing && printf 'old contents\n' >"$name"
        cli encrypt --password-file pw plain -o "$name" || fail "-o a name of ${#name} characters (existing: $existing)"
        cmp -s text "$name" || fail "OUT named with ${#name} characters is missing or differs"
        [ "$(ls -A | sort)" = "$(printf '%s\n' "$expected_entries" "$name" | sort)" ] ||
            fail "files left behind beside a long name: $(ls -A | tr '\n' ' ')"
        rm -f "$name"
    done
done

# The password asked on the console (a pseudo-terminal that script(1) makes):
# a line far past 4,095 UTF-16 units, typed twice, gives the same text as the
# same line from a file. ASCII only: under load, Wine's console mangled long
# lines of multi-byte characters (one reaching it in two reads, it seems);
# pairs of units across the console's pieces are ConsoleLine's test.
line=$(printf 'pass-%04d ' $(seq 600))
printf '%s\n' "$line" >longpw
cli encrypt --password-file longpw plain -o fromfile || fail "encrypt with a long password from a file"
# shellcheck source=tests/support/WineConsole.sh
. "$support/WineConsole.sh"
console_program=("${emulator[@]}" "$program")
console_log=console.log
typed "$line" "test -e typed" encrypt plain -o typed
cmp -s fromfile typed || fail "a long password typed on the console gives another text than from a file"
rm -f longpw fromfile typed console.log

# A typed password is the bytes of the ANSI code page (the prefix's is 1252),
# as the window makes it: the same text as those bytes from a file. A
# character beyond the code page is refused, not made a question mark.
printf 'p\xe4ssw\xf6rd\n' >cp1252pw
cli encrypt --password-file cp1252pw plain -o fromfile || fail "encrypt with a CP1252 password from a file"
typed 'pässwörd' "test -e typed" encrypt plain -o typed
cmp -s fromfile typed || fail "'pässwörd' typed on the console gives another text than its CP1252 bytes from a file"
typed 'pass łódź' "console_says codepage(1252)" decrypt fromfile -o refused
console_says "marrowleaf-cli:character6ofthepasswordisnotinthissystem'scodepage(1252)" ||
    fail "a character beyond the code page was not refused: $(tr -d '\r' <console.log)"
[ -e refused ] && fail "a refused password wrote OUT"
rm -f fromfile typed refused

# Text typed on the console as the input is the code page's bytes too, lines
# ending in CR LF, Ctrl+Z at the start of a line its end; a character beyond
# the code page is refused with its place.
printf 'Gr\xfc\xdfe\r\n\xd6l und Ma\xdf\r\n' >cp1252text
cli encrypt --password-file cp1252pw cp1252text -o fromfile || fail "encrypt of a CP1252 text from a file"
then_type=$'Grüße\rÖl und Maß\r\x1a\r' typed 'pässwörd' "test -e typed" encrypt -o typed
cmp -s fromfile typed || fail "text typed on the console gives another text than its CP1252 bytes from a file"
then_type=$'Grüße\rzweite łódź\r\x1a\r' typed 'pässwörd' "console_says codepage(1252)" encrypt -o refused
console_says "marrowleaf-cli:character8ofline2ofthetypedtextisnotinthissystem'scodepage(1252)" ||
    fail "a typed character beyond the code page was not refused: $(tr -d '\r' <console.log)"
[ -e refused ] && fail "refused typed text wrote OUT"
rm -f cp1252pw cp1252text fromfile typed refused console.log

# Usage, and no console to ask the password on.
expect 2 "marrowleaf-cli: unknown command 'frobnicate' (use encrypt or decrypt); see 'marrowleaf-cli --help'" \
    frobnicate plain
expect 2 "marrowleaf-cli: no terminal to ask the password on (use --password-file or --password-fd); see 'marrowleaf-cli --help'" \
    decrypt text

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
