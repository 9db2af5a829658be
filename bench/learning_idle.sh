#!/usr/bin/env bash
# What learning from moves by hand costs while nothing happens: the real program on a private X
# display, continuous sorting on, learning on or off; after a quiet start, the context switches
# of all its threads over SECONDS and its resident memory.
#
#   bench/learning_idle.sh PINDLE on|off [SECONDS]
source "$(dirname "$0")/../tests/e2e/lib.sh"
learning=$2
seconds=${3:-30}
e2e_init "$1" "$(mktemp -d)"
mkdir -p "$HOME/Documents/Invoices" "$HOME/Pictures" "$HOME/Downloads"
printf '[sorting]\ncontinuous=true\n[learning]\nenabled=%s\n' "$([[ $learning == on ]] && echo true || echo false)" \
  >>"$OVRIN_ROOT/Pindle/pindle.ini"
e2e_start_display
e2e_start_pindle
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_wait_watching
sleep 5  # the start's own work settles

# Per thread, so that a thread of the start that ends meanwhile takes none of its count away.
switches() {
  local status
  for status in /proc/"$E2E_PINDLE_PID"/task/*/status; do
    awk -v tid="$(basename "$(dirname "$status")")" '/^(non)?voluntary_ctxt_switches:/ { s += $2 } END { print tid, s }' "$status"
  done
}
before=$(switches)
sleep "$seconds"
after=$(switches)
woke=$(join <(sort <<<"$before") <(sort <<<"$after") | awk '{ s += $3 - $2 } END { print s }')
rss=$(awk '/^VmRSS:/ { print $2, $3 }' /proc/"$E2E_PINDLE_PID"/status)
threads=$(ls /proc/"$E2E_PINDLE_PID"/task | wc -l)
echo "learning $learning: $woke context switches in ${seconds} s, VmRSS $rss, $threads threads"
e2e_quit
e2e_pass
