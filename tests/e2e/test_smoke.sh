#!/usr/bin/env bash
# The program's main road in a few steps, for a build that the other end-to-end tests do not go
# over (the one with Qt 6): it starts, Run Rules Now from the tray menu sorts a file lying on the
# Desktop, Toggle Sorting sorts a file as it arrives, and Ctrl+Q ends the program with status 0.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display
desk=$HOME/Desktop
sorted=$HOME/Sorted
echo "lying" >"$desk/before.pdf"
e2e_start_pindle
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'pdf', '$sorted', 1, 1)"

e2e_tray_menu "Run Rules Now"
e2e_wait_for 15 test -f "$sorted/before.pdf" || e2e_fail "Run Rules Now did not sort before.pdf"

e2e_tray_menu "Toggle Sorting"
e2e_wait_watching
echo "arriving" >"$desk/after.pdf"
e2e_wait_for 15 test -f "$sorted/after.pdf" || e2e_fail "continuous sorting did not sort after.pdf"
[[ $(e2e_sql "SELECT COUNT(*) FROM log WHERE message LIKE 'Successfully moved %'") == 2 ]] ||
  e2e_fail "the activity log does not hold both moves"
e2e_screenshot sorted

e2e_quit
e2e_pass
