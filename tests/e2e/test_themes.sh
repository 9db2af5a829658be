#!/usr/bin/env bash
# The program against the development hub: the start-up stores the program record and the
# themes, the theme box offers them, and a theme picked as a user picks it restyles the window.
# The API key appears in no output and no file but the settings. A second start with the hub
# silent shows the window after one time-out, with the themes stored by the first.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display
e2e_start_devhub 2000
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')

expected="Themes fetched, stored, and updated successfully for program_id 7.
Program information updated successfully.
New program information added to the local database.
Themes fetched, stored, and updated successfully for program_id 7."
[[ $(cat "$E2E_TMP/pindle.out") == "$expected" ]] || e2e_fail "unexpected start-up lines: $(cat "$E2E_TMP/pindle.out")"

# The theme box is the toolbar's last item, after the nine commands. At the window's starting
# width it lies behind the toolbar's extension button; widened to the screen, the toolbar shows it.
box_open() { e2e_windows_of_type COMBO || e2e_popup_menus; }
pick_theme() {  # how many entries down from the current one
  local x i
  xdotool windowsize --sync "$window" 1270 600
  sleep 0.5
  # The box spans about 950 to 1015 px with Qt 5; Qt 6's buttons are a little wider.
  for x in 975 1010 1045; do
    xdotool mousemove --window "$window" "$x" 40 click 1
    if e2e_wait_for 3 box_open; then
      for ((i = 0; i < $1; i++)); do xdotool key Down; done
      xdotool key Return
      return 0
    fi
  done
  e2e_fail "the theme box did not open"
}
# The box starts on "Default", the unthemed window, before Graphite, Ocean and Paper.
pick_theme 2
e2e_wait_for 10 grep -q "\[INFO\] Ocean theme applied." "$E2E_TMP/pindle.err" || e2e_fail "Ocean was not applied"
sleep 1
e2e_screenshot ocean
pick_theme 1
e2e_wait_for 10 grep -q "\[INFO\] Paper theme applied." "$E2E_TMP/pindle.err" || e2e_fail "Paper was not applied"
sleep 1
e2e_screenshot paper
e2e_quit

# The key was sent, and is kept nowhere but in the settings.
if grep -rl --exclude=pindle.ini "e2e-hubkey-01" "$E2E_TMP/pindle.out" "$E2E_TMP/pindle.err" "$OVRIN_ROOT"; then
  e2e_fail "the API key was written out"
fi

# The hub accepts connections but never answers: one time-out, then the window with the themes.
e2e_hub_control '{"action": "fetchThemes", "silent": true}'
e2e_hub_control '{"action": "fetchProgramInfo", "silent": true}'
started=$(date +%s%N)
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')
e2e_log "window shown $((($(date +%s%N) - started) / 1000000)) ms after the start with the hub silent"
grep -q "Failed to fetch or store themes. Error: The hub did not answer within 2000 ms" "$E2E_TMP/pindle.out" ||
  e2e_fail "no time-out line: $(cat "$E2E_TMP/pindle.out")"
sleep 1
pick_theme 3
e2e_wait_for 10 grep -q "\[INFO\] Paper theme applied." "$E2E_TMP/pindle.err" || e2e_fail "no stored themes offered"
e2e_quit
e2e_pass
