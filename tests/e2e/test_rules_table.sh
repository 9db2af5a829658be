#!/usr/bin/env bash
# The Rules table and the rule editor as a user with the keyboard and a screen reader meets them,
# read through the accessibility bus (AT-SPI): every control of the main window and of the rule
# editor has a name; the table's cells are read-only, and text typed at a cell changes nothing;
# a double click and Return open Edit Rule; the rule editor refuses a keyword in the shell's form
# (*.pdf); Ctrl+N adds a rule; Edit File Types names its controls too; the Rules menu opens with
# Alt+R. Screenshots at 1024x768.
source "$(dirname "$0")/on_accessibility_bus.sh"
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
tree() { /usr/bin/python3 "$E2E_SOURCE/tests/e2e/accessible_tree.py" "$@"; }
e2e_start_display 1024x768
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')
on_bus() { tree unnamed 'OVRIN:Pindle' >/dev/null 2>&1 || [[ $? == 1 ]]; }
e2e_wait_for 20 on_bus || e2e_fail "the main window is not on the accessibility bus"

tree dump 'OVRIN:Pindle' >"$E2E_ARTIFACTS/$E2E_NAME-main-window-tree.txt"
unnamed=$(tree unnamed 'OVRIN:Pindle') || e2e_fail "controls of the main window without a name: $unnamed"

# Ctrl+N: the rule editor, whose fields are named by their labels.
e2e_keys "$window" ctrl+n
editor=$(e2e_wait_window '^OVRIN:PD - Add/Edit Rule$')
sleep 1
unnamed=$(tree unnamed 'OVRIN:PD - Add/Edit Rule') || e2e_fail "controls of the rule editor without a name: $unnamed"
# The keyword as a shell pattern is refused with the engine's error and the forms that work.
e2e_type '*.pdf'
xdotool key Tab
e2e_type pdf
xdotool key Tab
e2e_type "$HOME/Sorted"
xdotool key Return
# The refusal is a message box with the editor's title, over the editor.
editors() { xdotool search --onlyvisible --name '^OVRIN:PD - Add/Edit Rule$' 2>/dev/null | wc -l; }
refused() { (($(editors) >= 2)); }
refusal_closed() { (($(editors) == 1)); }
e2e_wait_for 10 refused || e2e_fail "no refusal for the keyword *.pdf"
sleep 1
e2e_screenshot keyword-refused
[[ $(e2e_sql "SELECT COUNT(*) FROM sortingrule") == 0 ]] || e2e_fail "the keyword *.pdf was stored"
xdotool key Return
e2e_wait_for 10 refusal_closed || e2e_fail "the refusal did not close"
# Back from the destination to the keyword.
e2e_keys "$editor" shift+Tab shift+Tab ctrl+a
e2e_type '\.pdf$'
xdotool key Return
info=$(e2e_wait_window '^Add Rule$')
e2e_keys "$info" Return
e2e_wait_window_gone '^Add Rule$'
rules=$(e2e_sql "SELECT keyword, file_type, destination FROM sortingrule")
[[ $rules == "\\.pdf\$|pdf|$HOME/Sorted" ]] || e2e_fail "stored rules: $rules"

# The new rule is the table's current row; its cells are read-only to a screen reader, and
# typing at them changes nothing.
cells=$(tree cells Rules)
[[ $cells == "\\.pdf\$|read-only
pdf|read-only
$HOME/Sorted|read-only
Yes|read-only
1|read-only" ]] || e2e_fail "cells of the Rules table: $cells"
# A click on the rule's row (below the menu bar, the toolbar, the tab bar and the header) gives
# the table the focus.
row_x=300 row_y=159
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool mousemove --window "$window" $row_x $row_y click 1
sleep 0.3
xdotool key Right Right
e2e_type 'typed'
# The Rules menu opens once the keys before it have been handled.
e2e_keys "$window" alt+r
e2e_wait_for 5 e2e_popup_menus || e2e_fail "the Rules menu did not open"
xdotool key Escape
[[ $(tree cells Rules | sed -n 3p) == "$HOME/Sorted|read-only" ]] || e2e_fail "typing changed a cell: $(tree cells Rules)"
[[ $(e2e_sql "SELECT destination FROM sortingrule") == "$HOME/Sorted" ]] || e2e_fail "typing changed the rule"

# Return, then a double click on a cell, open Edit Rule for the row.
for open in key mouse; do
  if [[ $open == key ]]; then
    e2e_keys "$window" Return
  else
    xdotool mousemove --window "$window" $row_x $row_y click --repeat 2 --delay 80 1
  fi
  editor=$(e2e_wait_window '^OVRIN:PD - Add/Edit Rule$')
  e2e_keys "$editor" Escape
  e2e_wait_window_gone '^OVRIN:PD - Add/Edit Rule$'
done

# Edit File Types, the toolbar's last command before the theme box, shown once the window is
# widened to the screen.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool windowsize --sync "$window" 1020 600
sleep 0.5
xdotool mousemove --window "$window" 880 42 click 1
types=$(e2e_wait_window '^OVRIN:PD - Edit File Types$')
sleep 1
unnamed=$(tree unnamed 'OVRIN:PD - Edit File Types') || e2e_fail "controls of Edit File Types without a name: $unnamed"
e2e_keys "$types" Escape
e2e_wait_window_gone '^OVRIN:PD - Edit File Types$'

# The Rules menu, by its mnemonic.
e2e_keys "$window" alt+r
e2e_wait_for 5 e2e_popup_menus || e2e_fail "the Rules menu did not open"
sleep 0.5
e2e_screenshot rules-menu
xdotool key Escape

e2e_quit
e2e_pass
