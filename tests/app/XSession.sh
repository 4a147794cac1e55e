# SPDX-License-Identifier: BSD-2-Clause
# shellcheck shell=bash disable=SC2154
# Sourced by the end-to-end tests: a scratch folder, an X server with a window
# manager of their own, and the helpers around them. The caller sets output
# (the folder for screenshots) and name (the screenshots' prefix) first, and
# may add commands to run at the end to at_exit.
mkdir -p "$output"
scratch=$(mktemp -d)
started=()
at_exit=()

# Whether the process is a child of this shell: once the shell has waited
# for one that ended, its pid may name another program, which must not be
# signalled.
own_child() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    # The fields after the name in parentheses: state, then the parent's pid.
    read -r _ parent _ <<<"${stat##*) }"
    [ "$parent" = "$$" ]
}

cleanup() {
    local i
    for command in "${at_exit[@]}"; do
        eval "$command" || true
    done
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        if own_child "${started[i]}"; then
            kill "${started[i]}" 2>/dev/null || true
        fi
        wait "${started[i]}" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    tail -n 20 "$scratch"/*.log >&2 2>/dev/null || true
    import -window root "$output/$name-failure.png" 2>/dev/null || true
    exit 1
}

# Polls a command for up to 60 s: a loaded machine starts X clients slowly.
eventually() {
    local tries
    for ((tries = 0; tries < 600; tries++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# Xvfb on a free display, and openbox on it; DISPLAY names it afterwards.
start_x_session() {
    mkfifo "$scratch/displayfd"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/displayfd" >"$scratch/xvfb.log" 2>&1 &
    started+=($!)
    read -r -t 20 display <"$scratch/displayfd" || fail "Xvfb did not start"
    export DISPLAY=":$display"
    openbox >"$scratch/openbox.log" 2>&1 &
    started+=($!)
    window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
    eventually window_manager_running || fail "openbox did not start"
}

click() { # window x y, in client coordinates
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.3
}
# A clipboard owner that never answers (seen with Wine's on a loaded
# machine) would hold xclip until the test's own limit; ask again instead.
clipboard() {
    local attempt status
    for attempt in 1 2 3; do
        status=0
        timeout 20 xclip -o -selection clipboard || status=$?
        [ "$status" -eq 124 ] || return "$status"
    done
    fail "the clipboard did not answer within a minute"
}
# Presses Encrypt in the main window and types the password once more in the
# confirmation, which must then close; the keys are typed delay ms apart.
encrypt_confirmed() { # window password delay
    click "$1" 591 20                   # Encrypt
    timeout 30 xdotool search --sync --onlyvisible --name '^Confirm Password$' >/dev/null ||
        fail "Encrypt did not ask for the password again"
    sleep 0.5
    xdotool type --delay "$3" "$2"
    xdotool key --clearmodifiers Return
    eventually sh -c "! xdotool search --onlyvisible --name '^Confirm Password\$'" || fail "the confirmation did not close"
}
# Types the password into the main window's password box, which a click
# empties, then encrypts with it as encrypt_confirmed does.
type_password_and_encrypt() { # window password delay
    click "$1" 300 20                   # password box
    xdotool type --delay "$3" "$2"
    encrypt_confirmed "$@"
}
editor_text() { # the editor's whole text in the main window, $window, through the clipboard, as UTF-8
    click "$window" 200 300
    xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.5
    clipboard
}

# Closes the main window with Alt+F4: the program started as program_pid,
# writing to $scratch/program.log, must end by itself within the given
# seconds, with status 0.
close_and_expect_exit_zero() {
    local window=$1 seconds=$2 i status=0
    xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
    for ((i = 0; i < seconds * 10; i++)); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$program_pid" 2>/dev/null && fail "the program did not end when its main window closed"
    wait "$program_pid" || status=$?
    [ "$status" -eq 0 ] || { cat "$scratch/program.log" >&2; fail "the program ended with exit code $status"; }
}
