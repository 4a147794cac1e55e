# SPDX-License-Identifier: BSD-2-Clause
# shellcheck shell=bash disable=SC2154
# Sourced by the Windows tests: marrowleaf-cli.exe on a console of Wine's,
# made on a pseudo-terminal by script(1), with lines typed as a user types
# them. The caller sets console_program (an array: the command that starts
# the program under Wine) and console_log (the file that takes what the
# console shows).

# console_waits COMMAND...: polls the command for up to two minutes.
console_waits() {
    for _ in $(seq 1200); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
console_seen() { grep -q "$1" "$console_log"; }
# What the console shows, without its cursor moves (Wine's console draws
# spaces as such), line breaks and spaces.
console_says() { sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$console_log" | tr -d '\r\n ' | grep -qF "$1"; }

# Lines the console has ended.
console_lines_at_least() { [ "$(wc -l <"$console_log")" -ge "$1" ]; }

# typed LINE UNTIL ARGUMENTS...: the program run on a console with LINE
# typed at each password prompt (twice for encrypt), each once its prompt
# shows (with echo off), however long Wine takes to start; then, where
# then_type is set, that text typed too, once the program has taken the
# password (the line break it writes after it). The console stays open
# until the test UNTIL holds. The console's side is UTF-8, as a user's
# terminal is, and Ctrl+Z reaches it as a key, as on a Windows console,
# not as the terminal's stop signal.
typed() {
    local line=$1 until=$2 prompts=1
    shift 2
    [ "$1" = encrypt ] && prompts=2
    : >"$console_log"
    (
        console_waits console_seen 'Password:' && printf '%s\r' "$line"
        [ "$prompts" = 2 ] && console_waits console_seen 'again:' && printf '%s\r' "$line"
        [ -z "${then_type:-}" ] || { console_waits console_lines_at_least "$prompts" && printf '%s' "$then_type"; }
        # shellcheck disable=SC2086 # the test's words
        console_waits $until
    ) | LC_ALL=C.UTF-8 timeout 180 script -qec "stty -isig; $(printf '%q ' "${console_program[@]}" "$@")" /dev/null \
        >"$console_log"
}
