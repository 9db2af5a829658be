#!/usr/bin/env bash
# Previews the rules on a real Desktop through the Sorting menu, runs them from the preview,
# then undoes the run through the Sorting menu after its question, and checks the files, the
# journal and the activity log as another program sees them.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display
desk=$HOME/Desktop
sorted=$HOME/Sorted
mkdir -p "$sorted/Docs"
echo "there before" >"$sorted/Docs/report.pdf"
for name in report.pdf invoice.pdf photo.jpg notes.txt; do echo "$name" >"$desk/$name"; done
mkdir "$desk/Projects"
e2e_start_pindle
main=$(e2e_wait_window '^OVRIN:Pindle$')
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES
  ('*', 'pdf', '$sorted/Docs', 1, 1), ('*', 'jpg', '$sorted/Pictures', 1, 1)"

# Sorting menu (Alt+S), first entry: Preview Rules.
e2e_keys "$main" alt+s
e2e_wait_for 10 e2e_popup_menus || e2e_fail "the Sorting menu did not open"
xdotool key Return
preview=$(e2e_wait_window '^OVRIN:PD - Preview Rules$')
sleep 1
e2e_screenshot preview
[[ $(ls "$desk" | wc -l) == 5 ]] || e2e_fail "the preview moved files: $(ls "$desk")"
[[ $(e2e_sql "SELECT COUNT(*) FROM log") == 0 ]] || e2e_fail "the preview wrote to the activity log"
grep -q "Attempting to sort" "$E2E_TMP/pindle.err" && e2e_fail "the preview wrote to the diagnostic log"

# The preview's Run Rules Now button, at the right end of its button row.
eval "$(xdotool getwindowgeometry --shell "$preview")"
xdotool mousemove --window "$preview" $((WIDTH - 60)) $((HEIGHT - 22)) click 1
e2e_wait_for 20 test -e "$sorted/Pictures/photo.jpg" || e2e_fail "Run Rules Now in the preview did not sort"
e2e_wait_for 10 test -e "$sorted/Docs/report_1.pdf" || e2e_fail "report.pdf did not get its free name"
[[ $(cat "$sorted/Docs/report.pdf") == "there before" ]] || e2e_fail "a file in the destination was replaced"
sleep 1
e2e_screenshot preview-after-run
[[ $(e2e_sql "SELECT COUNT(*) FROM movejournal WHERE undone = 0") == 3 ]] || e2e_fail "journal: $(e2e_sql 'SELECT * FROM movejournal')"
e2e_keys "$preview" Escape
e2e_wait_window_gone '^OVRIN:PD - Preview Rules$'

# Sorting menu, second entry: Undo Last Run; its question defaults to No, Alt+Y answers Yes.
e2e_keys "$main" alt+s
e2e_wait_for 10 e2e_popup_menus || e2e_fail "the Sorting menu did not open"
e2e_screenshot sorting-menu
xdotool key Down Return
question=$(e2e_wait_window '^Undo Last Run$')
e2e_screenshot undo-question
e2e_keys "$question" alt+y
e2e_wait_for 20 test -e "$desk/photo.jpg" || e2e_fail "the undo did not move photo.jpg back"
sleep 1
summary=$(e2e_wait_window '^Undo Last Run$')
e2e_screenshot undo-summary
e2e_keys "$summary" Return
e2e_wait_window_gone '^Undo Last Run$'

for name in report.pdf invoice.pdf photo.jpg notes.txt; do
  [[ $(cat "$desk/$name") == "$name" ]] || e2e_fail "$name is not back on the Desktop"
done
[[ $(cat "$sorted/Docs/report.pdf") == "there before" ]] || e2e_fail "the file that was there before moved"
[[ ! -e $sorted/Pictures ]] || e2e_fail "the folder that the run made is still there"
[[ $(e2e_sql "SELECT COUNT(*) FROM movejournal WHERE undone = 1") == 3 ]] || e2e_fail "journal not marked undone"
back=$(e2e_sql "SELECT COUNT(*) FROM log WHERE title = 'File Sorting Activity' AND message LIKE 'Successfully moved % back to %'")
[[ $back == 3 ]] || e2e_fail "activity entries of the undo: $back"

e2e_quit
e2e_pass
