#!/usr/bin/env bash
# A start-up that fails on a damaged program database: the diagnostic log names the file and the
# reason, a critical box says the same on the display, and closing it ends the program with
# status 1 without a main window.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display
printf 'not a database %.0s' {1..100} >"$OVRIN_ROOT/Pindle/pindle.db"
e2e_start_pindle

box=$(e2e_wait_window '^OVRIN:Pindle$')
xprop -id "$box" _NET_WM_WINDOW_TYPE | grep _NET_WM_WINDOW_TYPE_DIALOG >/dev/null ||
  e2e_fail "the window titled OVRIN:Pindle is not a dialog box"
e2e_screenshot failure-box
line="[ERROR] Cannot open the program database $OVRIN_ROOT/Pindle/pindle.db: file is not a database"
grep -F -- "$line" "$E2E_TMP/pindle.err" >/dev/null || e2e_fail "no line '$line' on standard error"

# On a loaded machine the first key can reach the box before it has the focus.
for _ in 1 2 3 4 5; do
  e2e_keys "$box" Return
  e2e_wait_for 3 e2e_pindle_ended && break
done
e2e_expect_exit 1
e2e_pass
