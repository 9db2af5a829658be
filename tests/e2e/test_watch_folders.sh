#!/usr/bin/env bash
# A further watch folder added through the window: Watch Folders from the Sorting menu, Add with
# the folder chooser (~/Downloads, then ~/Music, switched off with the keyboard); every control of
# the dialog has a name on the accessibility bus. Continuous sorting then sorts a file saved on the
# Desktop and one saved in Downloads, and leaves the one in the switched-off Music folder; with
# sorting off, Run Rules Now sorts both folders in one pass. Screenshot of the dialog at 1024x768.
source "$(dirname "$0")/on_accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
tree() { /usr/bin/python3 "$E2E_SOURCE/tests/e2e/accessible_tree.py" "$@"; }
e2e_start_display 1024x768
desk=$HOME/Desktop
downloads=$HOME/Downloads
music=$HOME/Music
sorted=$HOME/Sorted
mkdir -p "$downloads" "$music"
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'pdf', '$sorted', 1, 1)"
stored() { e2e_sql "SELECT CAST(path AS TEXT) || '|' || enabled FROM watchfolder ORDER BY id" | paste -sd ' '; }

# Sorting menu (Alt+S), Watch Folders by its mnemonic.
e2e_keys "$window" alt+s
e2e_wait_for 10 e2e_popup_menus || e2e_fail "the Sorting menu did not open"
xdotool key w
dialog=$(e2e_wait_window '^OVRIN:PD - Watch Folders$')
on_bus() { tree unnamed 'OVRIN:PD - Watch Folders' >/dev/null 2>&1 || [[ $? == 1 ]]; }
e2e_wait_for 20 on_bus || e2e_fail "the dialog is not on the accessibility bus"
unnamed=$(tree unnamed 'OVRIN:PD - Watch Folders') || e2e_fail "controls of the dialog without a name: $unnamed"

# Add (Alt+A) opens the folder chooser; the path is typed into it.
add_folder() {
  e2e_keys "$dialog" alt+a
  local chooser
  chooser=$(e2e_wait_window '^Add Watch Folder$')
  sleep 0.5
  e2e_keys "$chooser" ctrl+a
  e2e_type "$1"
  xdotool key Return
  e2e_wait_window_gone '^Add Watch Folder$'
}
add_folder "$downloads"
stored_is() { [[ $(stored) == "$1" ]]; }
e2e_wait_for 5 stored_is "$downloads|1" || e2e_fail "stored after adding Downloads: $(stored)"
add_folder "$music"
e2e_wait_for 5 stored_is "$downloads|1 $music|1" || e2e_fail "stored after adding Music: $(stored)"
# The folder added last is the list's current row, and the list has the focus: Space unchecks it.
e2e_keys "$dialog" space
e2e_wait_for 5 stored_is "$downloads|1 $music|0" || e2e_fail "Space did not switch Music off: $(stored)"
tree dump 'OVRIN:PD - Watch Folders' >"$E2E_ARTIFACTS/$E2E_NAME-dialog-tree.txt"
sleep 0.5
e2e_screenshot dialog
e2e_keys "$dialog" Escape
e2e_wait_window_gone '^OVRIN:PD - Watch Folders$'

# Continuous sorting over the Desktop and Downloads; Music is switched off.
e2e_tray_menu "Toggle Sorting"
watching() { grep -q "Further watch folders: $1\$" "$E2E_TMP/pindle.err"; }
e2e_wait_for 10 watching "$downloads" || e2e_fail "sorting did not start on Downloads"
e2e_wait_watching "$desk"
e2e_wait_watching "$downloads"
# The file in Music comes first: once the two after it are sorted, it would have been too.
echo music >"$music/from-music.pdf"
echo desk >"$desk/from-desktop.pdf"
echo down >"$downloads/from-downloads.pdf"
e2e_wait_for 15 test -f "$sorted/from-desktop.pdf" || e2e_fail "the file on the Desktop was not sorted"
e2e_wait_for 15 test -f "$sorted/from-downloads.pdf" || e2e_fail "the file in Downloads was not sorted"
[[ -f $music/from-music.pdf ]] || e2e_fail "the file in the switched-off Music folder was sorted"
! grep -qF "Watching folder: $music" "$E2E_TMP/pindle.err" || e2e_fail "the switched-off Music folder is watched"
e2e_tray_menu "Toggle Sorting"
stopped() { grep -q "Sorting Stopped" "$E2E_TMP/pindle.err"; }
e2e_wait_for 10 stopped || e2e_fail "sorting did not stop"
sleep 1

# One pass over both folders.
echo desk >"$desk/pass-desktop.pdf"
echo down >"$downloads/pass-downloads.pdf"
e2e_tray_menu "Run Rules Now"
e2e_wait_for 15 test -f "$sorted/pass-desktop.pdf" || e2e_fail "the pass did not sort the Desktop"
e2e_wait_for 15 test -f "$sorted/pass-downloads.pdf" || e2e_fail "the pass did not sort Downloads"
[[ -f $music/from-music.pdf ]] || e2e_fail "the pass sorted the switched-off Music folder"
moved=$(e2e_sql "SELECT COUNT(*) FROM log WHERE message LIKE 'Successfully moved $downloads/%'")
[[ $moved == 2 ]] || e2e_fail "moves from Downloads in the activity log: $moved"

# Downloads vanishes while another program holds the program database: the loss is told, the
# program and its sorting go on, and the entry is written once the database is free.
e2e_tray_menu "Toggle Sorting"
e2e_wait_watching "$downloads" 2
coproc HOLDER { sqlite3 "$OVRIN_ROOT/Pindle/pindle.db"; }
E2E_PIDS+=("$HOLDER_PID")
echo "BEGIN EXCLUSIVE; INSERT INTO log (timestamp, title, message, file_size) VALUES ('x', 'x', 'x', 0); SELECT 'held';" >&"${HOLDER[1]}"
read -r -t 10 held <&"${HOLDER[0]}" || e2e_fail "sqlite3 did not take the lock"
rm -r "$downloads"
lost="Watch folder $downloads is gone; sorting goes on as soon as it exists again."
e2e_wait_for 20 grep -q "\[ERROR\] The activity log can't be written yet: database is locked" "$E2E_TMP/pindle.err" ||
  e2e_fail "the entry that waits for the database was not told"
grep -q "\[ERROR\] $lost" "$E2E_TMP/pindle.err" || e2e_fail "the loss of Downloads was not told"
e2e_pindle_running || e2e_fail "pindle ended while the database was held"
echo "ROLLBACK;" >&"${HOLDER[1]}"
echo desk >"$desk/after-loss.pdf"
e2e_wait_for 15 test -f "$sorted/after-loss.pdf" || e2e_fail "sorting did not go on after the loss"
[[ $(e2e_sql "SELECT COUNT(*) FROM log WHERE message = '$lost'") == 1 ]] || e2e_fail "the loss is not in the activity log"

e2e_quit
e2e_pass
