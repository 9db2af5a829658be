#!/usr/bin/env bash
# The program run by an ordinary user, with closed files that another user (root) left in its
# watch folder: none is taken for a file still being written. A readable one goes to another
# volume, an unreadable one is renamed within its volume, each said once to have writers that
# can't be checked; one that can't be read can't be copied to another volume, and the failure
# says why. Continuous sorting first, then Run Rules Now.
if [[ $(id -u) != 0 ]]; then
  echo "Taking on an ordinary user's ids needs root" >&2
  exit 77
fi
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
user=65534
as_user() { setpriv --reuid=$user --regid=$user --clear-groups "$@"; }
e2e_sql() { as_user sqlite3 "$OVRIN_ROOT/Pindle/pindle.db" "$1"; }
chmod 755 "$E2E_TMP"
chown -R $user:$user "$OVRIN_ROOT" "$HOME" "$XDG_RUNTIME_DIR"
watch=$HOME/Inbox
as_user mkdir "$watch" "$HOME/Sorted"
printf '%s' "$watch" | as_user tee "$OVRIN_ROOT/Pindle/default_path.txt" >/dev/null
memory=$(mktemp -d /dev/shm/pindle-e2e-XXXXXX)
E2E_CLEANUP+=("rm -rf '$memory'")
chown $user:$user "$memory"
# root's files, as another user leaves them.
root_file() {
  printf '%s' "$2" >"$watch/$1"
  chmod "$3" "$watch/$1"
}

e2e_start_display
(cd "$E2E_TMP" && exec setpriv --reuid=$user --regid=$user --clear-groups "$E2E_PINDLE") \
  >"$E2E_TMP/pindle.out" 2>"$E2E_TMP/pindle.err" &
E2E_PINDLE_PID=$!
E2E_PIDS+=("$E2E_PINDLE_PID")
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'txt', '$memory', 1, 1)"
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'md', '$HOME/Sorted', 1, 1)"
log=$E2E_TMP/pindle.err
unchecked() { grep -c "File $watch/$1 belongs to another user: whether another program is still writing it can't be checked; it is moved all the same.\$" "$log" || true; }
refused() { grep -c "Failed to move $watch/secret.txt to $memory/secret.txt. Error: Permission denied\$" "$log" || true; }

e2e_tray_menu "Toggle Sorting"
e2e_wait_watching "$watch"
root_file readable.txt "for all to read" 644
root_file secret.txt "for root alone" 600
root_file notes.md "notes for root" 600
e2e_wait_for 20 test -f "$memory/readable.txt" || e2e_fail "readable.txt was not moved to the other volume"
e2e_wait_for 20 test -f "$HOME/Sorted/notes.md" || e2e_fail "notes.md was not moved within its volume"
secret_refused() { (($(refused) == 1)); }
e2e_wait_for 20 secret_refused || e2e_fail "the move of secret.txt did not fail for its reason"
[[ $(cat "$memory/readable.txt") == "for all to read" ]] || e2e_fail "readable.txt arrived changed"
[[ $(cat "$HOME/Sorted/notes.md") == "notes for root" ]] || e2e_fail "notes.md arrived changed"
[[ $(cat "$watch/secret.txt") == "for root alone" ]] || e2e_fail "secret.txt did not stay whole"
[[ $(unchecked readable.txt) == 1 && $(unchecked notes.md) == 1 ]] ||
  e2e_fail "the moved files were not each said once to have writers that can't be checked"
[[ $(unchecked secret.txt) == 0 ]] || e2e_fail "the file that stays was said to be moved"

e2e_tray_menu "Toggle Sorting"
stopped() { grep -q "\[DEBUG\] Sorting Stopped" "$log"; }
e2e_wait_for 10 stopped || e2e_fail "sorting did not stop"

root_file later.txt "left later" 644
e2e_tray_menu "Run Rules Now"
e2e_wait_for 20 test -f "$memory/later.txt" || e2e_fail "later.txt was not moved by Run Rules Now"
secret_refused_again() { (($(refused) == 2)); }
e2e_wait_for 20 secret_refused_again || e2e_fail "Run Rules Now did not try secret.txt"
[[ $(unchecked later.txt) == 1 ]] || e2e_fail "later.txt was not said once to have writers that can't be checked"
[[ -f $watch/secret.txt ]] || e2e_fail "secret.txt was lost"
grep -q "still being written" "$log" && e2e_fail "a file of another user was taken for one still being written"
e2e_quit
e2e_pass
