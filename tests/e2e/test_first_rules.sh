#!/usr/bin/env bash
# A newcomer's first ten minutes, read through the accessibility bus: the setup guide asks for
# the sort folder with "SORT" filled in and closes once its setup is complete; an invoice rule of
# the user's own, moved above the guide's rules with Ctrl+Up, takes invoice-march.pdf at Run Rules
# Now; the rule editor shows a guide rule's priority 0 and says which rules run first. Sorting
# switched on reads "Sorting: On" in the toolbar, marks the tray icon and tells of the files that
# were already there.
source "$(dirname "$0")/on_accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
tree() { /usr/bin/python3 "$E2E_SOURCE/tests/e2e/accessible_tree.py" "$@"; }
e2e_start_display
printf '%s' "$HOME/Desktop" >"$OVRIN_ROOT/Pindle/default_path.txt"
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')
on_bus() { tree unnamed 'OVRIN:Pindle' >/dev/null 2>&1 || [[ $? == 1 ]]; }
e2e_wait_for 20 on_bus || e2e_fail "the main window is not on the accessibility bus"
# Clicks the middle of what the bus shows by that name.
click_on() {
  local x y
  read -r x y < <(tree centre "$1") || e2e_fail "'$1' is not shown"
  xdotool mousemove "$x" "$y" click 1
}

# The guide's Basic setup, its question answered with Return.
e2e_tray_menu "Create Defaults"
e2e_wait_window '^OVRIN:PD - Folder Setup Guide$' >/dev/null
sleep 1
click_on "Start Basic Setup"
question=$(e2e_wait_window '^Sort Folder Name$')
sleep 1
e2e_screenshot sort-folder-question
shown=$(tree shown 'Sort Folder Name')
grep -q ": SORT$" <<<"$shown" || e2e_fail "the question shows no SORT: $shown"
e2e_keys "$question" Return
complete=$(e2e_wait_window '^Setup Complete$')
e2e_keys "$complete" Return
e2e_wait_window_gone '^OVRIN:PD - Folder Setup Guide$'
[[ -d $HOME/Desktop/SORT/Documents ]] || e2e_fail "no sort folder SORT"
guide_rules=$(e2e_sql "SELECT COUNT(*) FROM sortingrule WHERE priority = 0")
((guide_rules > 0)) || e2e_fail "the guide made no rules"

# The user's rule comes last, behind the guide's rules of priority 0.
e2e_keys "$window" ctrl+n
e2e_wait_window '^OVRIN:PD - Add/Edit Rule$' >/dev/null
e2e_type "invoice"
xdotool key Tab
e2e_type "pdf"
xdotool key Tab
e2e_type "$HOME/Invoices"
xdotool key Return
info=$(e2e_wait_window '^Add Rule$')
e2e_keys "$info" Return
e2e_wait_window_gone '^Add Rule$'
# A click on the first row gives the table the focus; Ctrl+End goes to the user's rule, and
# Ctrl+Up moves it up past every rule of the guide.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool mousemove --window "$window" 300 159 click 1
sleep 0.3
xdotool key ctrl+End
xdotool key --delay 20 --repeat "$guide_rules" ctrl+Up
first() { [[ $(e2e_sql "SELECT keyword FROM sortingrule ORDER BY priority, id LIMIT 1") == invoice ]]; }
e2e_wait_for 10 first || e2e_fail "the invoice rule does not run first: $(e2e_sql "SELECT keyword, file_type, priority FROM sortingrule ORDER BY priority, id LIMIT 3")"
cells=$(tree cells Rules)
[[ ${cells%%$'\n'*} == "invoice|read-only" ]] || e2e_fail "the table does not show the invoice rule first"
sleep 0.5
e2e_screenshot moved-up

echo "march" >"$HOME/Desktop/invoice-march.pdf"
e2e_tray_menu "Run Rules Now"
e2e_wait_for 15 test -f "$HOME/Invoices/invoice-march.pdf" || e2e_fail "invoice-march.pdf went elsewhere: $(find "$HOME" -name 'invoice-march.pdf')"

# The guide's rule after it opens in the editor with its priority 0.
e2e_keys "$window" Down Return
editor=$(e2e_wait_window '^OVRIN:PD - Add/Edit Rule$')
sleep 1
e2e_screenshot guide-rule-in-editor
shown=$(tree shown 'OVRIN:PD - Add/Edit Rule')
grep -qx "label 'Rules with lower numbers run first'" <<<"$shown" || e2e_fail "the editor does not say which rules run first: $shown"
grep -qx "combo box '0'" <<<"$shown" || e2e_fail "the editor does not show priority 0: $shown"
e2e_keys "$editor" Escape
e2e_wait_window_gone '^OVRIN:PD - Add/Edit Rule$'

# Sorting switched on, with three files already there.
green_in_tray() {  # the share of the tray icon's pixels in the mark's green, in per cent
  import -window "$(e2e_wait_tray_icon)" "$E2E_TMP/tray.png"
  convert "$E2E_TMP/tray.png" -fuzz 20% -fill "#ff00ff" -opaque "#1ea03c" -fuzz 0 -fill black +opaque "#ff00ff" \
    -fill white -opaque "#ff00ff" -format "%[fx:int(100 * mean)]" info:
}
unmarked() { (($(green_in_tray) < 5)); }
marked() { (($(green_in_tray) >= 5)); }
unmarked || e2e_fail "the tray icon is marked while sorting is off"
# Read whole before a grep that stops at the first match (pipefail).
main_window_shows() { local shown; shown=$(tree shown 'OVRIN:Pindle') && grep -qF "'$1'" <<<"$shown"; }
main_window_shows "Sorting: Off" || e2e_fail "the toolbar does not read Sorting: Off"
for name in a b c; do echo "$name" >"$HOME/Desktop/old-$name.txt"; done
e2e_tray_menu "Toggle Sorting"
e2e_wait_for 10 main_window_shows "Sorting started; 3 files were already here; Run Rules Now sorts them" ||
  e2e_fail "the status does not tell of the files already there: $(tree shown 'OVRIN:Pindle' | grep -i sorting || true)"
main_window_shows "Sorting: On" || e2e_fail "the toolbar does not read Sorting: On"
e2e_wait_for 5 marked || e2e_fail "the tray icon carries no mark while sorting is on"
e2e_screenshot sorting-on
convert "$E2E_TMP/tray.png" -scale 400% "$E2E_ARTIFACTS/$E2E_NAME-tray-icon-sorting.png"
e2e_tray_menu "Toggle Sorting"
e2e_wait_for 5 unmarked || e2e_fail "the tray icon keeps its mark after sorting was switched off"

e2e_quit
e2e_pass
