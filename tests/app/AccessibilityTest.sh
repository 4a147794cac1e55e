#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The real program as a screen reader meets it: over AT-SPI, on its own X
# server and session bus, each text field must have a name and a description
# of its own, and the password must not be readable.
# Usage: AccessibilityTest.sh PROGRAM OUTPUT_FOLDER
set -euo pipefail
program=$1
output=$2
name=a11y
# Debian's own Python, which python3-pyatspi installs into.
python=/usr/bin/python3
command -v dbus-launch >/dev/null && "$python" -c 'import pyatspi' 2>/dev/null || {
    echo "SKIP: needs dbus-x11 and python3-pyatspi"
    exit 77
}
# shellcheck source=tests/app/XSession.sh
. "$(dirname "$0")/XSession.sh"
start_x_session

eval "$(dbus-launch --sh-syntax)"
at_exit+=("kill $DBUS_SESSION_BUS_PID")
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/at-spi.log" 2>&1 &
started+=($!)

mkdir -m 700 "$scratch/runtime"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_RUNTIME_DIR="$scratch/runtime" "$program" >"$scratch/program.log" 2>&1 &
program_pid=$!
started+=("$program_pid")
timeout 20 xdotool search --sync --onlyvisible --name '^Marrowleaf$' >/dev/null || fail "the main window did not appear"

# Each text field of the program as "role|name|description|text".
fields() {
    "$python" - "$program_pid" <<'PY'
import sys
import pyatspi

pid = int(sys.argv[1])
def walk(node, depth=0):
    if node is None or depth > 20:
        return
    role = node.getRoleName()
    if role in ("text", "password text", "entry"):
        try:
            text = node.queryText().getText(0, -1)
        except NotImplementedError:
            text = ""
        print("%s|%s|%s|%s" % (role, node.name, node.description, text.replace("\n", " ")))
    for child in node:
        walk(child, depth + 1)

for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.get_process_id() == pid:
        walk(app)
PY
}
two_fields() { [ "$(fields | wc -l)" -ge 2 ]; }
eventually two_fields || fail "AT-SPI did not show the program's text fields: $(fields)"
listed=$(fields)
echo "$listed"
grep -qx 'text|Text|The text to encrypt, or the encrypted line to decrypt|Sample text! ' <<<"$listed" ||
    fail "the editor is not named and described as expected"

# Typed into, the password box is masked and its text hidden from AT-SPI.
xdotool mousemove --window "$(xdotool search --onlyvisible --name '^Marrowleaf$' | head -n 1)" 300 20 click 1
xdotool type --delay 20 'secret words'
masked() { fields | grep -q '^password text|Password|The password that Encrypt and Decrypt use|'; }
eventually masked || fail "the password box is not named, described and masked: $(fields)"
fields | grep -q 'secret words' && fail "AT-SPI reads the typed password"
echo "PASS"
