#!/usr/bin/env bash
# Imports a million log entries from the tray menu and chooses the tray menu's "Close" while the
# import runs: the program ends with status 0, and the activity log stays empty.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display
e2e_start_pindle
e2e_wait_window '^OVRIN:Pindle$' >/dev/null

python3 - "$E2E_TMP/logs.json" <<'PY'
import sys
entry = '{"timestamp": "2024-03-04 10:15:30", "title": "File Sorted", "message": "entry %d"}'
with open(sys.argv[1], "w") as f:
    f.write("[" + ", ".join(entry % i for i in range(1000000)) + "]")
PY

e2e_tray_menu "Import Logs"
dialog=$(e2e_wait_window '^Import Logs$')
e2e_keys "$dialog" ctrl+a
e2e_type "$E2E_TMP/logs.json"
xdotool key Return
# The import runs on a thread of its own, which Qt names after its class.
importing() { grep -qx ImportThread /proc/"$E2E_PINDLE_PID"/task/*/comm 2>/dev/null; }
e2e_wait_for 15 importing || e2e_fail "the import did not start"
e2e_screenshot importing

e2e_tray_menu "Close"
e2e_expect_exit 0
importing && e2e_fail "the import outlived the program"
[[ $(e2e_sql "SELECT COUNT(*) FROM \"log\"") == 0 ]] || e2e_fail "the cancelled import stored entries"
e2e_pass
