#!/usr/bin/env bash
# Adds a rule through the tray menu and the rule editor, checks the stored record as another
# program sees it, and quits through the tray menu's "Close".
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display
e2e_start_pindle
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_sql "INSERT INTO filetypes (file_type) VALUES ('pdf'), ('jpg')"

e2e_tray_menu "Add Rule"
e2e_wait_window '^OVRIN:PD - Add/Edit Rule$' >/dev/null
e2e_screenshot rule-dialog
# The keyword field has the focus; Tab moves to the file type (its text selected), then to the
# destination; Enter saves.
e2e_type "invoice"
xdotool key Tab
e2e_type "docx"
xdotool key Tab
e2e_type "$HOME/Invoices"
xdotool key Return

info=$(e2e_wait_window '^Add Rule$')
e2e_screenshot rule-added
e2e_keys "$info" Return
e2e_wait_window_gone '^Add Rule$'

rules=$(e2e_sql "SELECT keyword, file_type, destination, enabled, priority FROM sortingrule")
[[ $rules == "invoice|docx|$HOME/Invoices|1|1" ]] || e2e_fail "stored rules: $rules"
types=$(e2e_sql "SELECT group_concat(file_type, ',') FROM filetypes ORDER BY id")
[[ $types == "pdf,jpg" ]] || e2e_fail "file types changed: $types"

e2e_tray_menu "Close"
e2e_expect_exit 0
e2e_pass
