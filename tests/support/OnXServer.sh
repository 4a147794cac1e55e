#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Runs a command on an X server of its own, Xvfb on a free display, which
# ends with the command. Usage: OnXServer.sh COMMAND [ARGUMENT...]
set -euo pipefail
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
server=$!
# The server is signalled only while it is still this shell's child.
stop_server() {
    local stat parent
    if stat=$(cat "/proc/$server/stat" 2>/dev/null); then
        read -r _ parent _ <<<"${stat##*) }"
        [ "$parent" != "$$" ] || kill "$server" 2>/dev/null || true
    fi
    wait "$server" 2>/dev/null || true
    rm -f "$fifo"
}
trap stop_server EXIT
read -r -t 20 display <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$display" "$@"
