#!/usr/bin/env bash
# Set Default Folder while continuous sorting runs moves the running watch to the new folder at
# once: a file saved there is sorted, one saved in the old folder stays.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')
sorted=$HOME/Sorted
mkdir -p "$HOME/Downloads"
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'pdf', '$sorted', 1, 1)"

watching() { grep -q "EventHandler initialized with desktop path: $1\$" "$E2E_TMP/pindle.err"; }
e2e_tray_menu "Toggle Sorting"
e2e_wait_for 10 watching "$HOME/Desktop" || e2e_fail "sorting did not start"

e2e_tray_menu "Set Default Folder"
question=$(e2e_wait_window '^Current Save Folder$')
e2e_keys "$question" alt+y
chooser=$(e2e_wait_window '^Select Directory$')
sleep 0.5
e2e_keys "$chooser" ctrl+a
e2e_type "$HOME/Downloads"
xdotool key Return
e2e_wait_window_gone '^Select Directory$'
info=$(e2e_wait_window '^Current Save Folder$')
e2e_keys "$info" Return
e2e_wait_window_gone '^Current Save Folder$'

e2e_wait_for 10 watching "$HOME/Downloads" || e2e_fail "the running sorting did not move to Downloads"
sleep 1  # the watcher is registered right after the handler
echo "new" >"$HOME/Downloads/new.pdf"
echo "old" >"$HOME/Desktop/old.pdf"
e2e_wait_for 15 test -f "$sorted/new.pdf" || e2e_fail "new.pdf in the new watch folder was not sorted"
sleep 2.5
[[ -f $HOME/Desktop/old.pdf ]] || e2e_fail "old.pdf in the old watch folder was sorted"
[[ $(cat "$OVRIN_ROOT/Pindle/default_path.txt") == "$HOME/Downloads" ]] || e2e_fail "the folder was not saved"

e2e_quit
e2e_pass
