#!/usr/bin/env bash
# What the window and the tray tell a user, at the window's starting size with the hub's themes:
# a rule with a long destination added as a user adds it, a pass run from the tray whose files
# are sorted, continuous sorting started and stopped from the tray with the tray icon's tooltip
# following. Screenshots: both tabs, a finished pass, the tray menu with its check mark, the
# tray tooltip.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display
e2e_start_devhub 2000
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')
e2e_sql "INSERT INTO filetypes (file_type) VALUES ('pdf')"
sorted="$HOME/Documents/Sorted by Pindle/Reports and Statements/2026/Finance and Insurance"
echo "report" >"$HOME/Desktop/Report 2026.pdf"
echo "notes" >"$HOME/Desktop/notes.txt"

e2e_tray_menu "Add Rule"
e2e_wait_window '^OVRIN:PD - Add/Edit Rule$' >/dev/null
e2e_type "report"
xdotool key Tab
e2e_type "pdf"
xdotool key Tab
e2e_type "$sorted"
xdotool key Return
info=$(e2e_wait_window '^Add Rule$')
e2e_keys "$info" Return
e2e_wait_window_gone '^Add Rule$'
size=$(xdotool getwindowgeometry "$window" | awk '/Geometry:/ { print $2 }')
[[ $size == 850x600 ]] || e2e_fail "the window starts at $size, not 850x600"
sleep 1
e2e_screenshot rules-tab
# The destination is cut in the middle; resting the mouse on it shows it whole.
e2e_hover_tooltip "$window" 430 159 || e2e_fail "the cut destination shows no tooltip"
e2e_screenshot rules-tooltip

e2e_tray_menu "Run Rules Now"
e2e_wait_for 15 test -f "$sorted/Report 2026.pdf" || e2e_fail "the pass did not sort Report 2026.pdf"
[[ -f $HOME/Desktop/notes.txt ]] || e2e_fail "notes.txt matched no rule but was moved"
sleep 1.5
e2e_screenshot finished-pass

# The Log tab (second tab, each tab 100 pixels wide) shows the move, its destination cut in the
# middle.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool mousemove --window "$window" 160 107 click 1
sleep 1
e2e_screenshot log-tab

watching() { grep -q "\[DEBUG\] Sorting Started" "$E2E_TMP/pindle.err"; }
e2e_tray_menu "Toggle Sorting"
e2e_wait_for 10 watching || e2e_fail "sorting did not start"
e2e_open_tray_menu
sleep 0.5
e2e_screenshot tray-menu-sorting
xdotool key Escape
sleep 0.5

# The tray icon's tooltip is a window of its own.
icon=$(e2e_wait_tray_icon)
e2e_hover_tooltip "$icon" 10 10 || e2e_fail "the tray icon shows no tooltip"
e2e_screenshot tray-tooltip

e2e_tray_menu "Toggle Sorting"
stopped() { grep -q "\[DEBUG\] Sorting Stopped" "$E2E_TMP/pindle.err"; }
e2e_wait_for 10 stopped || e2e_fail "sorting did not stop"
e2e_quit
e2e_pass
