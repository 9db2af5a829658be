#!/usr/bin/env bash
# Start at Login: ticking the entry writes an autostart entry that starts the program with --tray
# and says so in the status bar. Started that way, the program waits in the tray without a
# window; the tray's Open shows it. Closing the window tells where it went once per start. While
# continuous sorting runs with the window hidden, what it moves is summed up in a notification.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')
entry=$HOME/.config/autostart/com.ovrin.Pindle.desktop
# Start at Login is the File menu's last entry.
e2e_keys "$window" alt+f
sleep 0.5
xdotool key Up Return
e2e_wait_for 10 test -f "$entry" || e2e_fail "no autostart entry was written"
grep -qx "Exec=\"$E2E_PINDLE\" --tray" "$entry" || e2e_fail "the entry does not start in the tray: $(cat "$entry")"
sleep 0.5
e2e_screenshot ticked
e2e_quit

# As the desktop starts it at login: the entry's own command line.
exec_line=$(sed -n 's/^Exec=//p' "$entry")
eval "set -- $exec_line"
[[ $1 == "$E2E_PINDLE" ]] || e2e_fail "the entry starts $1"
shift
e2e_start_pindle "$@"
e2e_wait_tray_icon >/dev/null
e2e_wait_for 15 grep -q "Listening for later starts on" "$E2E_TMP/pindle.err" || e2e_fail "the start did not finish"
# The tray menu opens after whatever the start showed.
e2e_open_tray_menu
e2e_no_window '^OVRIN:Pindle$' || e2e_fail "the window was shown at a start in the tray"
e2e_screenshot in-tray
xdotool key Down Return  # Open
window=$(e2e_wait_window '^OVRIN:Pindle$')

# Closing hides the window to the tray with the balloon; the next close says nothing more.
e2e_keys "$window" alt+F4
e2e_wait_window_gone '^OVRIN:Pindle$'
e2e_wait_for 5 e2e_windows_of_type TOOLTIP || e2e_fail "no balloon at the first close"
e2e_screenshot balloon
e2e_wait_for 20 bash -c "! xdotool search --onlyvisible --class '^pindle$' 2>/dev/null |
  xargs -r -n1 xprop _NET_WM_WINDOW_TYPE -id | grep -q TOOLTIP" || e2e_fail "the balloon did not go"
e2e_click_tray_icon
window=$(e2e_wait_window '^OVRIN:Pindle$')
e2e_keys "$window" alt+F4
e2e_wait_window_gone '^OVRIN:Pindle$'
# A second start shows the window again, after anything the close showed; a balloon stays for
# seconds.
(cd "$E2E_TMP" && "$E2E_PINDLE") >/dev/null 2>&1 || e2e_fail "the second start did not reach the running program"
window=$(e2e_wait_window '^OVRIN:Pindle$')
e2e_windows_of_type TOOLTIP >/dev/null && e2e_fail "the balloon came again at the second close"
e2e_keys "$window" alt+F4
e2e_wait_window_gone '^OVRIN:Pindle$'

mkdir -p "$HOME/Sorted"
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'txt', '$HOME/Sorted', 1, 1)"
e2e_tray_menu "Toggle Sorting"
e2e_wait_for 10 grep -q "\[DEBUG\] Sorting Started" "$E2E_TMP/pindle.err" || e2e_fail "sorting did not start"
for name in report photo notes; do echo "$name" >"$HOME/Desktop/$name.txt"; done
e2e_wait_for 20 test -f "$HOME/Sorted/notes.txt" || e2e_fail "the files were not sorted"
e2e_wait_for 20 e2e_windows_of_type TOOLTIP || e2e_fail "no notification of the moves"
e2e_screenshot moves-notification
e2e_tray_menu "Close"
e2e_expect_exit 0
e2e_pass
