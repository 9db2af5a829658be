#!/usr/bin/env bash
# The tray menu opens while a dialog of the main window is open (the rule editor, About, a message
# box), and its Close ends the program with status 0, the dialog cancelled: nothing it held is
# stored.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display

e2e_start_pindle
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_tray_menu "Add Rule"
dialog=$(e2e_wait_window '^OVRIN:PD - Add/Edit Rule$')
e2e_type "draft"
e2e_open_tray_menu
e2e_screenshot menu-over-rule-editor
xdotool key Escape
e2e_wait_for 5 e2e_no_popup_menus || e2e_fail "the tray menu did not close"
e2e_find_window '^OVRIN:PD - Add/Edit Rule$' >/dev/null || e2e_fail "the rule editor went with the menu"
e2e_tray_menu "Close"
e2e_expect_exit 0
[[ $(e2e_sql "SELECT COUNT(*) FROM sortingrule") == 0 ]] || e2e_fail "the cancelled rule was stored"

e2e_start_pindle
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_tray_menu "About"
e2e_wait_window '^OVRIN:PD - About Us$' >/dev/null
e2e_tray_menu "Close"
e2e_expect_exit 0

# A warning box: Remove Rule with no rule selected.
e2e_start_pindle
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_tray_menu "Remove Rule"
e2e_wait_window '^Error$' >/dev/null
e2e_open_tray_menu
e2e_screenshot menu-over-message-box
xdotool key Escape
e2e_wait_for 5 e2e_no_popup_menus || e2e_fail "the tray menu did not close"
e2e_tray_menu "Close"
e2e_expect_exit 0
e2e_pass
