#!/usr/bin/env bash
# What one run leaves for the next, in pindle.ini: continuous sorting that was on starts again
# and sorts what arrived while the program was not running (what lay there before stays), the
# theme picked last is applied, the window opens at the size and place it had; a place that is off
# the screen now is brought back onto it, and sorting switched off stays off.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display
e2e_start_devhub 2000
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')
ini=$OVRIN_ROOT/Pindle/pindle.ini
mkdir -p "$HOME/Sorted"
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'txt', '$HOME/Sorted', 1, 1)"

# The theme box is the toolbar's last item, shown once the window is widened (see test_themes.sh).
box_open() { e2e_windows_of_type COMBO || e2e_popup_menus; }
pick_theme() {
  local x
  xdotool windowsize --sync "$window" 1270 600
  sleep 0.5
  for x in 975 1010 1045; do
    xdotool mousemove --window "$window" "$x" 40 click 1
    if e2e_wait_for 3 box_open; then
      xdotool key Down Down Return  # past "Default" and Graphite
      return 0
    fi
  done
  e2e_fail "the theme box did not open"
}
pick_theme
e2e_wait_for 10 grep -q "\[INFO\] Ocean theme applied." "$E2E_TMP/pindle.err" || e2e_fail "Ocean was not applied"
echo "there before" >"$HOME/Desktop/before.txt"  # continuous sorting leaves what lies there when it starts
e2e_tray_menu "Toggle Sorting"
e2e_wait_for 10 grep -q "\[DEBUG\] Sorting Started" "$E2E_TMP/pindle.err" || e2e_fail "sorting did not start"
xdotool windowsize "$window" 900 650
xdotool windowmove "$window" 40 60
e2e_wait_for 5 bash -c "xdotool getwindowgeometry $window | grep -q 'Geometry: 900x650'" ||
  e2e_fail "the window was not resized"
sleep 0.5
e2e_quit
for line in "continuous=true" "theme=Ocean" "width=900" "height=650"; do
  grep -qx "$line" "$ini" || e2e_fail "pindle.ini lacks $line: $(cat "$ini")"
done
grep -q "^last_end=" "$ini" || e2e_fail "pindle.ini lacks the time of the end: $(cat "$ini")"
# A download finished while the program was not running.
echo "arrived" >"$HOME/Desktop/arrived.txt"

# The next start: themed, sorting, at the size it had.
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')
e2e_wait_for 10 grep -q "\[INFO\] Ocean theme applied." "$E2E_TMP/pindle.err" || e2e_fail "the theme was not applied"
e2e_wait_for 10 grep -q "\[DEBUG\] Sorting Started" "$E2E_TMP/pindle.err" || e2e_fail "sorting did not start again"
read -r x y width height < <(e2e_window_geometry "$window")
[[ "$width x $height" == "900 x 650" ]] || e2e_fail "the window opened at ${width}x$height, not 900x650"
((x < 100 && y < 140)) || e2e_fail "the window opened at $x,$y, not where it was left (40,60)"
e2e_wait_for 20 test -f "$HOME/Sorted/arrived.txt" || e2e_fail "what arrived meanwhile was not sorted"
echo "note" >"$HOME/Desktop/note.txt"
e2e_wait_for 20 test -f "$HOME/Sorted/note.txt" || e2e_fail "continuous sorting did not sort note.txt"
[[ -f $HOME/Desktop/before.txt ]] || e2e_fail "what lay there before sorting was switched on was sorted"
e2e_screenshot restored
e2e_tray_menu "Toggle Sorting"
e2e_wait_for 10 grep -q "\[DEBUG\] Sorting Stopped" "$E2E_TMP/pindle.err" || e2e_fail "sorting did not stop"
e2e_quit
grep -qx "continuous=false" "$ini" || e2e_fail "sorting switched off was not kept: $(cat "$ini")"

# A place that lies off the screen (a monitor unplugged) is brought back onto it.
sed -i 's/^x=.*/x=3000/; s/^y=.*/y=2500/' "$ini"
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')
sleep 1
read -r x y width height < <(e2e_window_geometry "$window")
((x >= 0 && y >= 0 && x + width <= 1280 && y + height <= 1024)) ||
  e2e_fail "the window lies at $x,$y ${width}x$height, off the 1280x1024 screen"
grep -q "\[DEBUG\] Sorting Started" "$E2E_TMP/pindle.err" && e2e_fail "sorting started though it was off"
e2e_screenshot back-on-screen
e2e_quit
e2e_pass
