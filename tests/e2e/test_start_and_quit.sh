#!/usr/bin/env bash
# Starts the real program with a tray, checks the window and the tray icon, hides the window to
# the tray and brings it back with a click on the icon, and quits with Ctrl+Q.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display
e2e_start_pindle

window=$(e2e_wait_window '^OVRIN:Pindle$')
[[ $(xdotool getwindowname "$window") == "OVRIN:Pindle" ]] || e2e_fail "wrong title"
eval "$(xdotool getwindowgeometry --shell "$window")"
[[ $WIDTH == 850 && $HEIGHT == 600 ]] || e2e_fail "window is ${WIDTH}x${HEIGHT}, expected 850x600"
e2e_wait_tray_icon >/dev/null
e2e_windows_of_type TOOLTIP >/dev/null && e2e_fail "a balloon is shown before the window was closed"
e2e_screenshot main-window

# Closing hides the window, shows the balloon message from the tray and keeps the program running.
e2e_keys "$window" alt+F4
e2e_wait_window_gone '^OVRIN:Pindle$'
e2e_wait_for 10 e2e_windows_of_type TOOLTIP || e2e_fail "no balloon message after closing the window"
e2e_pindle_running || e2e_fail "closing the window ended the program"
e2e_screenshot balloon

e2e_click_tray_icon
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_quit
e2e_pass
