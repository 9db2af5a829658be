#!/usr/bin/env bash
# A second start against the same suite root: the first program, hidden in the tray, shows its
# window again; the second ends with status 0 and only the first keeps running.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_display
e2e_start_pindle
window=$(e2e_wait_window '^OVRIN:Pindle$')
e2e_keys "$window" alt+F4
e2e_wait_window_gone '^OVRIN:Pindle$'

(cd "$E2E_TMP" && exec "$E2E_PINDLE") >"$E2E_TMP/second.out" 2>"$E2E_TMP/second.err" &
second=$!
E2E_PIDS+=("$second")
status=0
wait "$second" || status=$?
[[ $status == 0 ]] || e2e_fail "the second start ended with status $status"
grep -q "Pindle is already running; its window is shown." "$E2E_TMP/second.err" ||
  e2e_fail "the second start did not reach the first: $(cat "$E2E_TMP/second.err")"
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_pindle_running || e2e_fail "the first program ended"
e2e_screenshot shown-again
e2e_quit
e2e_pass
