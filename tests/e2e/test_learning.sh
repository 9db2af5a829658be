#!/usr/bin/env bash
# A stand-in user moves three invoices by hand from the Desktop to Documents/Invoices: the tray
# notification offers the rule, its click brings up the offer, Make Rule opens Add Rule filled in,
# saving it makes continuous sorting take the fourth invoice there by itself, and that move of
# Pindle's own is not counted.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
invoices=$HOME/Documents/Invoices
mkdir -p "$invoices" "$HOME/.config"
echo 'XDG_DOCUMENTS_DIR="$HOME/Documents"' >"$HOME/.config/user-dirs.dirs"
printf '[sorting]\ncontinuous=true\n' >>"$OVRIN_ROOT/Pindle/pindle.ini"
e2e_start_display
e2e_start_pindle
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_wait_watching
e2e_wait_for 10 grep -q 'Learning from moves by hand into' "$E2E_TMP/pindle.err" || e2e_fail "learning did not start"

for n in 1 2 3; do
  echo "invoice $n" >"$HOME/Desktop/invoice-$n.pdf"
  mv "$HOME/Desktop/invoice-$n.pdf" "$invoices/"
done
e2e_wait_for 10 e2e_lines_reach "[INFO] Offering a rule: 3 files with extension pdf moved to $invoices." 1 ||
  e2e_fail "no offer was made"
e2e_wait_for 10 e2e_windows_of_type TOOLTIP || e2e_fail "no tray notification"
e2e_screenshot notification
balloon=$(e2e_windows_of_type TOOLTIP | head -n1)
xdotool mousemove --window "$balloon" 30 20 click 1

offer=$(e2e_wait_window '^OVRIN:PD - Rule Offer$')
e2e_screenshot offer
e2e_keys "$offer" Return  # Make Rule
e2e_wait_window '^OVRIN:PD - Add/Edit Rule$' >/dev/null
e2e_screenshot editor
xdotool key Return  # Save
info=$(e2e_wait_window '^Add Rule$')
e2e_keys "$info" Return
rules=$(e2e_sql "SELECT keyword, file_type, destination, enabled FROM sortingrule")
[[ $rules == "*|pdf|$invoices|1" ]] || e2e_fail "stored rules: $rules"

echo "invoice 4" >"$HOME/Desktop/invoice-4.pdf"
e2e_wait_for 15 test -f "$invoices/invoice-4.pdf" || e2e_fail "the fourth invoice was not sorted"
# Pindle's move lies before a later move by hand into the same folder: once that one is counted,
# Pindle's would have been.
echo "marker" >"$HOME/Desktop/later.marker"
mv "$HOME/Desktop/later.marker" "$invoices/"
e2e_wait_for 10 grep -q 'Counted a move by hand: .*later.marker' "$E2E_TMP/pindle.err" || e2e_fail "the marker was not counted"
count=$(e2e_sql "SELECT count FROM learnedpattern WHERE kind = 0 AND pattern = 'pdf'")
[[ $count == 3 ]] || e2e_fail "pdf moves counted: $count"
e2e_quit
e2e_pass
