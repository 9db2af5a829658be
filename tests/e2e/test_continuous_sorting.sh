#!/usr/bin/env bash
# Starts continuous sorting from the tray menu, creates files on the Desktop and checks that the
# matching one is moved by its rule, that the activity log records the move, and that stopping
# sorting leaves later files where they are.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')
sorted=$HOME/Sorted/PDF
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'pdf', '$sorted', 1, 1)"

e2e_tray_menu "Toggle Sorting"
e2e_wait_watching

echo "report" >"$HOME/Desktop/Report.PDF"
echo "notes" >"$HOME/Desktop/notes.txt"
e2e_wait_for 15 test -f "$sorted/Report.PDF" || e2e_fail "Report.PDF was not sorted"
[[ -f $HOME/Desktop/notes.txt ]] || e2e_fail "notes.txt matched no rule but was moved"

moved=$(e2e_sql "SELECT COUNT(*) FROM log WHERE title = 'File Sorting Activity' AND message = 'Successfully moved $HOME/Desktop/Report.PDF to $sorted/Report.PDF'")
[[ $moved == 1 ]] || e2e_fail "the move is not in the activity log"
grep -q "\[INFO\] Successfully moved $HOME/Desktop/Report.PDF to $sorted/Report.PDF" "$E2E_TMP/pindle.err" ||
  e2e_fail "the move is not in the diagnostic log"

# The Log tab (second tab, each tab 100 pixels wide) shows the move.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool mousemove --window "$window" 160 107 click 1
sleep 1
e2e_screenshot log-tab

e2e_tray_menu "Toggle Sorting"
e2e_wait_stopped_watching
echo "later" >"$HOME/Desktop/later.pdf"
# A new run sorts only what arrives after it starts: once its sentinel is sorted, later.pdf would
# have been too, had the stopped run still watched.
e2e_tray_menu "Toggle Sorting"
e2e_wait_watching "$HOME/Desktop" 2
echo "sentinel" >"$HOME/Desktop/sentinel.pdf"
e2e_wait_for 15 test -f "$sorted/sentinel.pdf" || e2e_fail "sentinel.pdf was not sorted"
[[ -f $HOME/Desktop/later.pdf ]] || e2e_fail "later.pdf was sorted after sorting was stopped"

e2e_quit
e2e_pass
