#!/usr/bin/env bash
# Sorting as real programs write files, driven from the tray menu: the saved watch folder is the
# one sorted after a start; a writer that keeps its file open with a long pause, whose rule points
# to another file system, gets its file moved only when done, whole; a browser-like download (an
# empty placeholder beside a growing .part file, renamed over it) arrives once; "Run Rules Now"
# leaves a file that is being written where it is.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
watch=$HOME/Inbox
mkdir -p "$watch"
printf '%s' "$watch" >"$OVRIN_ROOT/Pindle/default_path.txt"
memory=$(mktemp -d /dev/shm/pindle-e2e-XXXXXX)
sorted=$HOME/Sorted
e2e_start_display
e2e_start_pindle
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'log', '$memory', 1, 1)"
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'all', '$sorted', 1, 2)"

e2e_tray_menu "Toggle Sorting"
e2e_wait_watching "$watch"

# A recorder keeps its file open: ten lines, three seconds of silence, ten more, then it closes.
(
  exec 3>"$watch/recorder.log"
  for i in $(seq 1 20); do
    echo "line $i" >&3
    if ((i == 10)); then sleep 3; else sleep 0.1; fi
  done
) &
recorder=$!
# A browser download: placeholder and partial file, chunks, then the rename over the placeholder.
: >"$watch/paper.pdf"
for i in $(seq 1 8); do
  head -c 65536 /dev/urandom >>"$watch/paper.pdf.part"
  sleep 0.25
done
cp "$watch/paper.pdf.part" "$E2E_TMP/paper.expected"
mv "$watch/paper.pdf.part" "$watch/paper.pdf"
wait "$recorder"

e2e_wait_for 15 test -f "$memory/recorder.log" || e2e_fail "recorder.log was not sorted"
[[ $(wc -l <"$memory/recorder.log") == 20 ]] || e2e_fail "recorder.log arrived with $(wc -l <"$memory/recorder.log") of 20 lines"
e2e_wait_for 15 test -f "$sorted/paper.pdf" || e2e_fail "paper.pdf was not sorted"
# Whatever else the download left would be sorted before a file written after it.
echo "sentinel" >"$watch/sentinel.txt"
e2e_wait_for 15 test -f "$sorted/sentinel.txt" || e2e_fail "sentinel.txt was not sorted"
cmp -s "$sorted/paper.pdf" "$E2E_TMP/paper.expected" || e2e_fail "paper.pdf arrived changed"
[[ $(ls -A "$sorted" | tr '\n' ' ') == "paper.pdf sentinel.txt " ]] || e2e_fail "unexpected files sorted: $(ls -A "$sorted")"
[[ -z $(ls -A "$watch") ]] || e2e_fail "files left in the watch folder: $(ls -A "$watch")"
busy_lines=$(grep -c "File $watch/recorder.log is still being written by another program" "$E2E_TMP/pindle.err" || true)
[[ $busy_lines == 1 ]] || e2e_fail "the busy recorder was reported $busy_lines times"
grep -q "\[ERROR\]" "$E2E_TMP/pindle.err" && e2e_fail "errors in the diagnostic log"

e2e_tray_menu "Toggle Sorting"
stopped() { grep -q "\[DEBUG\] Sorting Stopped" "$E2E_TMP/pindle.err"; }
e2e_wait_for 10 stopped || e2e_fail "sorting did not stop"

# A one-shot pass while a file is still open for writing: it stays, the finished one moves.
echo done >"$watch/finished.txt"
exec 4>"$watch/open.txt"
echo partial >&4
e2e_tray_menu "Run Rules Now"
e2e_wait_for 10 test -f "$sorted/finished.txt" || e2e_fail "finished.txt was not sorted by Run Rules Now"
e2e_wait_for 10 grep -q "File $watch/open.txt is still being written by another program" "$E2E_TMP/pindle.err" ||
  e2e_fail "the open file was not reported"
exec 4>&-
[[ -f $watch/open.txt ]] || e2e_fail "open.txt was moved while it was being written"

window=$(e2e_wait_window '^OVRIN:Pindle$')
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool mousemove --window "$window" 160 90 click 1
sleep 1
e2e_screenshot log-tab
rm -rf "$memory"
e2e_quit
e2e_pass
