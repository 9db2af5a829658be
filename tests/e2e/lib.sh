# Helpers for end-to-end tests that drive the real program on a private X display.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init "$1" "$2"          # the built pindle, the folder for screenshots and logs
#   e2e_start_display [WxH]     # Xvfb on a free display (1280x1024 unless given), openbox, trayer
#   e2e_start_pindle            # fresh OVRIN_ROOT and HOME; the hub points nowhere
#   win=$(e2e_wait_window '^OVRIN:Pindle$')
#   ...
#   e2e_quit                    # Ctrl+Q, then the exit status must be 0
#   e2e_pass
#
# Commands put in E2E_CLEANUP (an unmount, a folder elsewhere) run last, in reverse order.
# Every process started here is ended by its id when the script exits (pipefail is on: let no
# reader of a pipe stop early). A failing step calls
# e2e_fail, which saves a screenshot and the program's two logs into the artifact folder.

set -euo pipefail

E2E_PIDS=()
E2E_CLEANUP=()  # commands run when the script exits, after its processes have ended
E2E_PASSED=0

e2e_init() {
  E2E_PINDLE=$(realpath "$1")
  E2E_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  E2E_ARTIFACTS=$2
  E2E_NAME=$(basename "$0" .sh)
  E2E_NAME=${E2E_NAME#test_}
  mkdir -p "$E2E_ARTIFACTS"
  rm -f "$E2E_ARTIFACTS/$E2E_NAME"-*
  E2E_TMP=$(mktemp -d)
  export OVRIN_ROOT=$E2E_TMP/root
  export HOME=$E2E_TMP/home
  unset USERPROFILE
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR=$E2E_TMP/runtime
  mkdir -p "$OVRIN_ROOT/Pindle" "$HOME/Desktop" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # No test depends on the maker's web service: the hub is a closed local port.
  printf '[hub]\nhost=127.0.0.1:9\ntimeout_ms=2000\n' >"$OVRIN_ROOT/Pindle/pindle.ini"
  trap e2e_finish EXIT
}

e2e_log() { echo "[$E2E_NAME] $*" >&2; }

# Waits until a command succeeds, trying every 0.2 s for up to $1 seconds.
e2e_wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 5))
  while ((tries-- > 0)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.2
  done
  return 1
}

# The screen's size may be given (default 1280x1024).
e2e_start_display() {
  local display_file=$E2E_TMP/display
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -nolisten tcp 3>"$display_file" >"$E2E_TMP/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  e2e_wait_for 10 test -s "$display_file" || e2e_fail "Xvfb did not start"
  export DISPLAY=:$(head -n1 "$display_file")

  openbox >"$E2E_TMP/openbox.log" 2>&1 &
  E2E_PIDS+=($!)
  e2e_wait_for 10 e2e_window_manager_ready || e2e_fail "openbox did not start"

  trayer --edge bottom --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
    >"$E2E_TMP/trayer.log" 2>&1 &
  E2E_PIDS+=($!)
  e2e_wait_for 10 e2e_tray_panel || e2e_fail "trayer did not start"
}

e2e_window_manager_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep "window id" >/dev/null; }

# The window of trayer's panel, into which tray icons are embedded.
e2e_tray_panel() {
  xwininfo -root -tree | awk '!found && /"panel": \("panel" "trayer"\)/ { print $1; found = 1 } END { exit !found }'
}

e2e_start_pindle() {
  (cd "$E2E_TMP" && exec "$E2E_PINDLE" "$@") >"$E2E_TMP/pindle.out" 2>"$E2E_TMP/pindle.err" &
  E2E_PINDLE_PID=$!
  E2E_PIDS+=("$E2E_PINDLE_PID")
}

# The development hub on a free loopback port with a throw-away authority; points pindle.ini at
# it (key "e2e-hubkey-01") with the given time-out in ms (default 3000). It serves the files of
# $E2E_TMP/downloads at https://127.0.0.1:$E2E_HUB_PORT/downloads/NAME.
e2e_start_devhub() {
  local source=$E2E_SOURCE
  "$source/devhub/make-certificates.sh" "$E2E_TMP/hub" >/dev/null
  mkdir -p "$E2E_TMP/downloads"
  python3 "$source/devhub/hub.py" --cert "$E2E_TMP/hub/server.pem" --key "$E2E_TMP/hub/server.key" \
    --ca "$E2E_TMP/hub/ca.pem" --data "$source/devhub/data.json" --api-key "e2e-hubkey-01" \
    --settings "$OVRIN_ROOT/Pindle/pindle.ini" --files "$E2E_TMP/downloads" >"$E2E_TMP/hub.out" 2>"$E2E_TMP/hub.err" &
  E2E_PIDS+=($!)
  e2e_wait_for 20 grep -q "^port " "$E2E_TMP/hub.out" || e2e_fail "the development hub did not start"
  E2E_HUB_PORT=$(awk '/^port / { print $2 }' "$E2E_TMP/hub.out")
  sed -i "s/^timeout_ms=.*/timeout_ms=${1:-3000}/" "$OVRIN_ROOT/Pindle/pindle.ini"
}

# Tells the hub how to answer (a JSON order, see devhub/hub.py).
e2e_hub_control() {
  curl -s --cacert "$E2E_TMP/hub/ca.pem" -X POST -d "$1" "https://127.0.0.1:$E2E_HUB_PORT/control" >/dev/null
}

# Replaces the hub's program records and themes (the data file's JSON).
e2e_hub_data() {
  curl -s --cacert "$E2E_TMP/hub/ca.pem" -X PUT --data-binary "$1" "https://127.0.0.1:$E2E_HUB_PORT/control/data" >/dev/null
}

e2e_pindle_running() { kill -0 "$E2E_PINDLE_PID" 2>/dev/null; }

# Prints the id of the visible window whose name matches the pattern (first one).
e2e_find_window() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | awk 'NR == 1 { print } END { exit NR == 0 }'
}

# Waits up to $2 seconds (default 30) for a visible window whose name matches $1; prints its id.
e2e_wait_window() {
  local pattern=$1 seconds=${2:-30} tries
  tries=$((seconds * 5))
  while ((tries-- > 0)); do
    if e2e_find_window "$pattern"; then return 0; fi
    e2e_pindle_running || e2e_fail "pindle ended while waiting for a window named '$pattern'"
    sleep 0.2
  done
  e2e_fail "no window named '$pattern'"
}

e2e_no_window() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

e2e_wait_window_gone() {
  e2e_wait_for "${2:-10}" e2e_no_window "$1" || e2e_fail "window '$1' is still shown"
}

# The program's tray icon: an X window of class "pindle" embedded in trayer's panel.
e2e_tray_icon() {
  local panel
  panel=$(e2e_tray_panel) || return 1
  xwininfo -tree -id "$panel" | awk '!found && /\("pindle" "pindle"\)/ { print $1; found = 1 } END { exit !found }'
}

e2e_wait_tray_icon() {
  e2e_wait_for "${1:-10}" e2e_tray_icon || e2e_fail "no tray icon in the tray"
  e2e_tray_icon
}

# Visible windows of the program of the given _NET_WM_WINDOW_TYPE (for example TOOLTIP, the
# balloon message).
e2e_windows_of_type() {
  local type=$1 window found=1
  for window in $(xdotool search --onlyvisible --class '^pindle$' 2>/dev/null); do
    if xprop -id "$window" _NET_WM_WINDOW_TYPE | grep "_NET_WM_WINDOW_TYPE_$type" >/dev/null; then
      echo "$window"
      found=0
    fi
  done
  return $found
}

# Rests the mouse on a point of a window, coming from two pixels up and left as a hand does, and
# waits up to 10 s for the tooltip that it brings; fails when none comes.
e2e_hover_tooltip() {
  xdotool mousemove --window "$1" $(($2 - 2)) $(($3 - 2))
  sleep 0.3
  xdotool mousemove --window "$1" "$2" "$3"
  e2e_wait_for 10 e2e_windows_of_type TOOLTIP
}

# The program's open popup menus. Qt 5 marks a menu POPUP_MENU; Qt 6 leaves it at NORMAL alone,
# where it is the window that the window manager does not place (override-redirect) with no
# other type: the tray icon adds _KDE_NET_WM_WINDOW_TYPE_OVERRIDE, tooltips TOOLTIP.
e2e_popup_menus() {
  e2e_windows_of_type POPUP_MENU && return 0
  local window found=1
  for window in $(xdotool search --onlyvisible --class '^pindle$' 2>/dev/null); do
    if xprop -id "$window" _NET_WM_WINDOW_TYPE | grep -x '.* = _NET_WM_WINDOW_TYPE_NORMAL' >/dev/null &&
      xwininfo -id "$window" | grep 'Override Redirect State: yes' >/dev/null; then
      echo "$window"
      found=0
    fi
  done
  return $found
}

# The window's frame as the window manager placed it: "X Y WIDTH HEIGHT" of its client area.
e2e_window_geometry() {
  xdotool getwindowgeometry "$1" | awk '/Position:/ { split($2, p, ","); x = p[1]; y = p[2] }
    /Geometry:/ { split($2, s, "x"); print x, y, s[1], s[2] }'
}

# Chooses an entry of the tray menu by its text as the menu shows it (e.g. "Add Rule").
E2E_TRAY_ENTRIES=("Open" "Toggle Sorting" "Run Rules Now" "Add Rule" "Remove Rule" "Edit Rule" "Toggle Rule"
  "Set Default Folder" "Create Defaults" "Import Logs" "Import Rules" "Export Logs" "Export Rules"
  "About" "Donate" "Tutorial" "Close")
# Right-clicks the tray icon until its menu shows. A click that lands while the icon's tooltip
# comes or goes, or while the last menu is still closing, can be lost; three are never all lost.
e2e_open_tray_menu() {
  local icon attempt
  for attempt in 1 2 3; do
    e2e_wait_for 5 e2e_no_popup_menus || true
    icon=$(e2e_wait_tray_icon)
    xdotool mousemove --window "$icon" 5 5 click 3
    e2e_wait_for 5 e2e_popup_menus && return 0
  done
  e2e_fail "the tray menu did not open"
}

e2e_no_popup_menus() { ! e2e_popup_menus; }

# How many lines of the diagnostic log carry exactly this message.
e2e_count_lines() { cut -d' ' -f3- "$E2E_TMP/pindle.err" | grep -cxF "$1" || true; }
e2e_lines_reach() { (($(e2e_count_lines "$1") >= $2)); }

# Waits until continuous sorting watches the folder (default: the Desktop) for the Nth time
# (default: the first); the folder's notifications reach it from then on.
e2e_wait_watching() {
  e2e_wait_for 10 e2e_lines_reach "[DEBUG] Watching folder: ${1:-$HOME/Desktop}" "${2:-1}" ||
    e2e_fail "${1:-$HOME/Desktop} is not watched"
}

# Waits until the Nth continuous run (default: the first) has ended: its watcher is stopped and
# the file it was sorting is done.
e2e_wait_stopped_watching() {
  e2e_wait_for 10 e2e_lines_reach "[DEBUG] Stopped watching the watch folders." "${1:-1}" ||
    e2e_fail "sorting did not stop watching"
}

e2e_tray_menu() {
  local entry=$1 icon index=-1 i
  for i in "${!E2E_TRAY_ENTRIES[@]}"; do
    [[ ${E2E_TRAY_ENTRIES[$i]} == "$entry" ]] && index=$i
  done
  ((index >= 0)) || e2e_fail "no tray menu entry '$entry'"
  e2e_open_tray_menu
  # Separators are skipped by the arrow keys.
  for ((i = 0; i <= index; i++)); do xdotool key Down; done
  xdotool key Return
}

e2e_click_tray_icon() {
  local icon
  icon=$(e2e_wait_tray_icon)
  xdotool mousemove --window "$icon" 5 5 click 1
}

# Brings a window to the front and sends it keys (xdotool key names, e.g. ctrl+q).
e2e_keys() {
  local window=$1
  shift
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool key "$@"
}

e2e_type() {
  xdotool type --delay 30 "$1"
}

e2e_screenshot() {
  import -window root "$E2E_ARTIFACTS/$E2E_NAME-$1.png"
  e2e_log "screenshot: $E2E_ARTIFACTS/$E2E_NAME-$1.png"
}

# Runs a query on the program database, as another program would.
e2e_sql() {
  sqlite3 "$OVRIN_ROOT/Pindle/pindle.db" "$1"
}

# Waits up to $1 seconds (default 15) for the program to end; sets E2E_EXIT_STATUS.
e2e_pindle_ended() { ! e2e_pindle_running; }

e2e_wait_exit() {
  e2e_wait_for "${1:-15}" e2e_pindle_ended || e2e_fail "pindle did not end"
  E2E_EXIT_STATUS=0
  wait "$E2E_PINDLE_PID" || E2E_EXIT_STATUS=$?
}

# Quits with Ctrl+Q on the main window; the exit status must be 0.
e2e_quit() {
  local window
  window=$(e2e_wait_window '^OVRIN:Pindle$')
  e2e_keys "$window" ctrl+q
  e2e_expect_exit 0
}

e2e_expect_exit() {
  e2e_wait_exit
  [[ $E2E_EXIT_STATUS == "$1" ]] || e2e_fail "pindle ended with status $E2E_EXIT_STATUS, expected $1"
}

e2e_fail() {
  e2e_log "FAILED: $*"
  if [[ -n ${DISPLAY:-} ]]; then
    import -window root "$E2E_ARTIFACTS/$E2E_NAME-failure.png" 2>/dev/null &&
      e2e_log "screenshot: $E2E_ARTIFACTS/$E2E_NAME-failure.png"
  fi
  exit 1
}

e2e_pass() {
  E2E_PASSED=1
  e2e_log "passed"
}

e2e_finish() {
  local status=$? pid i log
  if ((E2E_PASSED == 0)); then
    [[ -f $E2E_ARTIFACTS/$E2E_NAME-failure.png ]] || { [[ -n ${DISPLAY:-} ]] &&
      import -window root "$E2E_ARTIFACTS/$E2E_NAME-failure.png" 2>/dev/null; } || true
    for log in pindle.out pindle.err; do
      [[ -f $E2E_TMP/$log ]] && cp "$E2E_TMP/$log" "$E2E_ARTIFACTS/$E2E_NAME-$log"
    done
    e2e_log "logs: $E2E_ARTIFACTS/$E2E_NAME-pindle.{out,err}"
    ((status != 0)) || status=1
  fi
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${E2E_PIDS[$i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  for ((i = ${#E2E_CLEANUP[@]} - 1; i >= 0; i--)); do
    eval "${E2E_CLEANUP[$i]}" || true
  done
  rm -rf "$E2E_TMP"
  exit "$status"
}
