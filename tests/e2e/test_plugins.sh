#!/usr/bin/env bash
# Drops the example plug-in (its built file is the third argument) into the plug-in folder,
# starts the program and checks that it announces the plug-in on standard output and tells it of
# every file a pass of "Run Rules Now" starts on and of the rule that moved one.
# Then a plug-in that ends the program while it is made (the fourth argument): the next start
# loads no plug-in and says which one ended it, in a warning box and an ERROR line, and the start
# after it loads them again.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
mkdir -p "$OVRIN_ROOT/Pindle/Plugins"
cp "$3" "$OVRIN_ROOT/Pindle/Plugins/counting_plugin.so"
export PINDLE_COUNTING_PLUGIN_FILE=$E2E_TMP/counted.txt
e2e_start_display
e2e_start_pindle
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
# Announced first, before the hub is asked anything, and once.
[[ $(head -n 1 "$E2E_TMP/pindle.out") == "Loaded plugin: CountingPlugin from counting_plugin.so" &&
  $(grep -c "^Loaded plugin: " "$E2E_TMP/pindle.out") == 1 ]] ||
  e2e_fail "the plug-in was not announced once, first, on standard output"

sorted=$HOME/Sorted/PDF
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'pdf', '$sorted', 1, 1)"
echo "report" >"$HOME/Desktop/Report.PDF"
echo "notes" >"$HOME/Desktop/notes.txt"
e2e_tray_menu "Run Rules Now"
passed() { grep -q "^on_sort_rule_applied" "$E2E_TMP/counted.txt" && [[ $(wc -l <"$E2E_TMP/counted.txt") == 3 ]]; }
e2e_wait_for 15 passed || e2e_fail "the plug-in was not told of the pass: $(cat "$E2E_TMP/counted.txt" 2>/dev/null)"
[[ -f $sorted/Report.PDF && -f $HOME/Desktop/notes.txt ]] || e2e_fail "the pass did not sort as its rule says"

# The pass takes the files in the folder's order; each is detected once, counted in that order.
detected=$(awk -F '\t' '$1 == "on_file_detected" { print $2 " " $3 }' "$E2E_TMP/counted.txt" | LC_ALL=C sort -k2)
expected=$(printf '%s\n' "$HOME/Desktop/Report.PDF" "$HOME/Desktop/notes.txt")
[[ $(cut -d' ' -f2- <<<"$detected") == "$expected" && $(cut -d' ' -f1 <<<"$detected" | sort | tr '\n' ' ') == "1 2 " ]] ||
  e2e_fail "the plug-in was not told of each file once: $detected"
grep -qxF "$(printf 'on_sort_rule_applied\t1\t%s\t%s' "$sorted/Report.PDF" "$sorted")" "$E2E_TMP/counted.txt" ||
  e2e_fail "the plug-in was not told of the rule applied to Report.PDF"
e2e_screenshot after-pass
e2e_quit

cp "$4" "$OVRIN_ROOT/Pindle/Plugins/crashing.so"
export PINDLE_CRASH=construct
e2e_start_pindle
e2e_wait_exit 30
((E2E_EXIT_STATUS == 128 + 11)) || e2e_fail "the crashing plug-in did not end the program: status $E2E_EXIT_STATUS"
e2e_start_pindle
box=$(e2e_wait_window '^OVRIN:Pindle$')
xprop -id "$box" _NET_WM_WINDOW_TYPE | grep _NET_WM_WINDOW_TYPE_DIALOG >/dev/null ||
  e2e_fail "the first window after the crash is not a box"
text="Plug-in crashing.so ended the program; plug-ins are off until the next start."
[[ $(grep -c "\[ERROR\] " "$E2E_TMP/pindle.err") == 1 ]] && grep -qF "[ERROR] $text" "$E2E_TMP/pindle.err" ||
  e2e_fail "no single ERROR line '$text': $(cat "$E2E_TMP/pindle.err")"
e2e_screenshot crash-box
box_gone() { ! xwininfo -id "$box" 2>/dev/null | grep -q "IsViewable"; }
# On a loaded machine the first key can reach the box before it has the focus.
for _ in 1 2 3 4 5; do
  e2e_keys "$box" Return
  e2e_wait_for 3 box_gone && break
done
! grep -q "^Loaded plugin: " "$E2E_TMP/pindle.out" || e2e_fail "plug-ins were loaded after the crash"
e2e_quit
e2e_start_pindle
e2e_wait_exit 30
((E2E_EXIT_STATUS == 128 + 11)) || e2e_fail "the start after that did not load the plug-ins again: status $E2E_EXIT_STATUS"
e2e_pass
