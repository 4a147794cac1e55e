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

# The password asked on the console (a pseudo-terminal that script(1) makes):
# a line far past 4,095 UTF-16 units, typed twice, gives the same text as the
# same line from a file. ASCII only: under load, Wine's console mangled long
# lines of multi-byte characters (one reaching it in two reads, it seems);
# pairs of units across the console's pieces are ConsoleLine's test.
line=$(printf 'pass-%04d ' $(seq 600))
printf '%s\n' "$line" >longpw
cli encrypt --password-file longpw plain -o fromfile || fail "encrypt with a long password from a file"
# Each line is typed once its prompt shows (with echo off), however long Wine
# takes to start; the input stays open until OUT appears.
seen() { grep -q "$1" console.log; }
waits() {
    for _ in $(seq 1200); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
: >console.log
(
    waits seen 'Password:' && printf '%s\r' "$line"
    waits seen 'again:' && printf '%s\r' "$line"
    waits test -e typed
) | timeout 180 script -qec "$(printf '%q ' "${emulator[@]}" "$program") encrypt plain -o typed" /dev/null \
    >console.log
cmp -s fromfile typed || fail "a long password typed on the console gives another text than from a file"
rm -f longpw fromfile typed console.log

# Usage, and no console to ask the password on.
expect 2 "marrowleaf-cli: unknown command 'frobnicate' (use encrypt or decrypt); see 'marrowleaf-cli --help'" \
    frobnicate plain
expect 2 "marrowleaf-cli: no terminal to ask the password on (use --password-file or --password-fd); see 'marrowleaf-cli --help'" \
    decrypt text

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
