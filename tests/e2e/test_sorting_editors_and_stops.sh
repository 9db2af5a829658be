#!/usr/bin/env bash
# Sorting beside editors, full volumes and other programs, driven from the tray menu: a document
# with an editor's marker beside it stays until the marker is gone, and the markers are never
# sorted; a file too big for a full destination volume moves at a later try once there is room;
# "Toggle Sorting" off in the middle of a burst stops the moves at once; a pass while another
# program holds the program database locked stops at the first file; Ctrl+Q in the middle of a
# pass of many files ends the program soon, between two files, every file whole in one place.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
watch=$HOME/Desktop
sorted=$HOME/Sorted
small=$E2E_TMP/small
mkdir -p "$small"
# As root the test mounts a small volume; elsewhere that case is left out.
if mount -t tmpfs -o size=64k tmpfs "$small" 2>/dev/null; then
  mounted=1
else
  mounted=0
fi
unmount_small() { ((mounted)) && umount "$small" 2>/dev/null || true; }
trap 'unmount_small; e2e_finish' EXIT
e2e_start_display
e2e_start_pindle
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'bin', '$small', 1, 1)"
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'all', '$sorted', 1, 2)"
err=$E2E_TMP/pindle.err

e2e_tray_menu "Toggle Sorting"
e2e_wait_watching "$watch"

# An editor session: vim's swap file, saves while it is open, then the editor ends.
echo "swap" >"$watch/.notes.txt.swp"
echo "office lock" >"$watch/.~lock.report.odt#"
echo "first" >"$watch/notes.txt"
echo "report" >"$watch/report.odt"
sleep 2
echo "second" >>"$watch/notes.txt"
((mounted)) && head -c 200000 /dev/urandom >"$watch/big.bin"
# Written after the saves, the sentinel is due after them: once it is sorted, the documents have
# been looked at.
echo "sentinel" >"$watch/sentinel.dat"
e2e_wait_for 15 test -f "$sorted/sentinel.dat" || e2e_fail "sentinel.dat was not sorted"
[[ -f $watch/notes.txt && -f $watch/report.odt ]] || e2e_fail "a document open in an editor was moved"
[[ $(grep -c "File $watch/notes.txt is open in an editor; it is left where it is for now." "$err") == 1 ]] ||
  e2e_fail "the open document was not reported once"
rm "$watch/.notes.txt.swp" "$watch/.~lock.report.odt#"
e2e_wait_for 10 test -f "$sorted/notes.txt" || e2e_fail "notes.txt was not sorted once its editor ended"
e2e_wait_for 10 test -f "$sorted/report.odt" || e2e_fail "report.odt was not sorted once its lock was gone"
[[ $(cat "$sorted/notes.txt") == $'first\nsecond' ]] || e2e_fail "notes.txt arrived changed"
[[ -z $(ls -A "$sorted" | grep -v -x -e notes.txt -e report.odt -e sentinel.dat) ]] || e2e_fail "markers were sorted: $(ls -A "$sorted")"

if ((mounted)); then
  e2e_wait_for 10 grep -q "Failed to move $watch/big.bin to $small/big.bin. Error: No space left on device" "$err" ||
    e2e_fail "the full volume was not reported"
  mount -o remount,size=1m "$small"
  e2e_wait_for 45 test -f "$small/big.bin" || e2e_fail "big.bin was not moved once there was room"
  [[ $(grep -c "Failed to move $watch/big.bin" "$err") == 1 ]] || e2e_fail "the failure was written more than once"
  grep -q "File $watch/big.bin is sorted now; the failure that kept it in place has passed." "$err" ||
    e2e_fail "the later success was not told"
fi

# A burst, and Toggle Sorting off once it is being sorted.
burst=$E2E_TMP/burst
files=20000
mkdir -p "$burst"
python3 -c 'import sys
for i in range(1, int(sys.argv[2]) + 1):
    open(f"{sys.argv[1]}/f{i}.txt", "w").write(f"{i}\n")' "$burst" "$files"
find "$burst" -name 'f*.txt' -exec mv -t "$watch" {} +
e2e_wait_for 20 grep -q "Successfully moved $watch/f" "$err" || e2e_fail "the burst was not sorted"
e2e_tray_menu "Toggle Sorting"
e2e_wait_for 10 grep -q "\[DEBUG\] Sorting Stopped" "$err" || e2e_fail "sorting did not stop"
e2e_wait_stopped_watching
after_stop=$(sed -n '/\[DEBUG\] Sorting Stopped/,$p' "$err" | grep -c "Successfully moved" || true)
((after_stop <= 1)) || e2e_fail "$after_stop files were moved after Sorting Stopped"
left=$(ls "$watch" | grep -c '^f' || true)
((left > 0)) || e2e_fail "the stop came after the whole burst"
moved=$(ls "$sorted" | grep -c '^f' || true)
((left + moved == files)) || e2e_fail "$left left and $moved moved of $files"

# Another program holds the program database: the pass stops at the first file.
coproc HOLDER { sqlite3 "$OVRIN_ROOT/Pindle/pindle.db"; }
E2E_PIDS+=("$HOLDER_PID")
echo "BEGIN EXCLUSIVE; INSERT INTO log (timestamp, title, message, file_size) VALUES ('x', 'x', 'x', 0); SELECT 'held';" >&"${HOLDER[1]}"
read -r -t 10 held <&"${HOLDER[0]}" || e2e_fail "sqlite3 did not take the lock"
e2e_tray_menu "Run Rules Now"
e2e_wait_for 20 grep -q "\[ERROR\] The sort pass stopped at .*: the program database stayed locked: database is locked" "$err" ||
  e2e_fail "the pass did not stop on the locked database"
echo "ROLLBACK;" >&"${HOLDER[1]}"
[[ $(ls "$watch" | grep -c '^f') == "$left" ]] || e2e_fail "files moved while the database was locked"
e2e_screenshot locked-pass

# Ctrl+Q while a pass copies the rest of the burst to another volume: the program ends soon
# (the ceiling is generous, a slow machine only takes longer), the pass stopped between two files.
shm=$(mktemp -d /dev/shm/pindle-e2e-XXXXXX)
E2E_CLEANUP+=("rm -rf '$shm'")
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'txt', '$shm', 1, 0)"
e2e_tray_menu "Run Rules Now"
e2e_wait_for 20 grep -q "Successfully moved $watch/f[0-9]*.txt to $shm/" "$err" || e2e_fail "the pass did not start"
quit_at=$(date +%s.%N)
e2e_keys "$(e2e_wait_window '^OVRIN:Pindle$')" ctrl+q
e2e_wait_exit 60
[[ $E2E_EXIT_STATUS == 0 ]] || e2e_fail "pindle ended with status $E2E_EXIT_STATUS"
still=$(ls "$watch" | grep -c '^f' || true)
((still > 0)) || e2e_fail "the pass went on to its end after Ctrl+Q"
e2e_log "ended $(awk -v a="$quit_at" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s after Ctrl+Q, $still files not yet sorted"
python3 - "$files" "$watch" "$sorted" "$shm" <<'PY' || e2e_fail "files were lost, doubled or changed by the quit"
import os, sys
files, folders = int(sys.argv[1]), sys.argv[2:]
found = {}
for folder in folders:
    for name in os.listdir(folder):
        if name.startswith("f") and name.endswith(".txt"):
            found.setdefault(name, []).append(os.path.join(folder, name))
bad = [n for n, paths in found.items() if len(paths) != 1 or open(paths[0]).read() != n[1:-4] + "\n"]
missing = files - len(found)
if bad or missing:
    sys.exit(f"{missing} missing; in more than one place or changed: {bad[:5]}")
PY
[[ -z $(ls -A "$shm" | grep -v '^f[0-9]*\.txt$') ]] || e2e_fail "a temporary copy was left: $(ls -A "$shm" | grep -v '^f')"
[[ $(e2e_sql "SELECT COUNT(*) FROM moveintent") == 0 ]] || e2e_fail "a move was left unfinished in the journal"
e2e_pass
