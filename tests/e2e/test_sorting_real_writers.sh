#!/usr/bin/env bash
# Sorting as real programs write files, driven from the tray menu: the saved watch folder is the
# one sorted after a start; a writer that keeps its file open with a long pause, whose rule points
# to another file system, gets its file moved only when done, whole; a browser-like download (an
# empty placeholder beside a growing .part file, renamed over it) arrives once; "Run Rules Now"
# leaves a file that is being written where it is. A further watch folder is a FUSE mount (bindfs,
# where it can be mounted), written to from behind it as another computer writes to a share:
# continuous sorting finds the file by looking at the folder again and moves it only once it has
# been quiet for [sorting] remote_quiet_s, whole; "Run Rules Now" leaves it while it is fresh.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
watch=$HOME/Inbox
mkdir -p "$watch"
printf '%s' "$watch" >"$OVRIN_ROOT/Pindle/default_path.txt"
memory=$(mktemp -d /dev/shm/pindle-e2e-XXXXXX)
sorted=$HOME/Sorted
share=$HOME/Share
behind=$E2E_TMP/behind
mkdir -p "$share" "$behind"
if bindfs "$behind" "$share" 2>/dev/null; then
  E2E_CLEANUP+=("fusermount -u '$share' || umount '$share'")
  fuse=1
else
  e2e_log "skipped the FUSE share: bindfs can't mount here (not installed, or no right to mount)"
  fuse=0
fi
printf '[sorting]\nremote_quiet_s=3\nremote_scan_s=1\n' >>"$OVRIN_ROOT/Pindle/pindle.ini"
e2e_start_display
e2e_start_pindle
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'log', '$memory', 1, 1)"
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'wav', '$memory', 1, 1)"
e2e_sql "INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority) VALUES ('*', 'all', '$sorted', 1, 2)"
((fuse)) && e2e_sql "INSERT INTO watchfolder (path, enabled) VALUES (CAST('$share' AS BLOB), 1)"

e2e_tray_menu "Toggle Sorting"
e2e_wait_watching "$watch"
# Another computer records into the share: a part every second for four seconds, each write
# opening and closing the file, as a share's other client does.
if ((fuse)); then
  e2e_wait_watching "$share"
  (
    for i in $(seq 1 5); do
      head -c 65536 /dev/urandom >"$E2E_TMP/meeting.part"
      cat "$E2E_TMP/meeting.part" >>"$E2E_TMP/meeting.expected"
      cat "$E2E_TMP/meeting.part" >>"$behind/meeting.wav"
      if ((i < 5)); then sleep 1; fi
    done
  ) &
  share_writer=$!
fi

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
if ((fuse)); then
  wait "$share_writer"
  e2e_wait_for 20 test -f "$memory/meeting.wav" || e2e_fail "meeting.wav was not sorted from the share"
  cmp -s "$memory/meeting.wav" "$E2E_TMP/meeting.expected" || e2e_fail "meeting.wav arrived changed or cut short"
  [[ ! -e $behind/meeting.wav ]] || e2e_fail "meeting.wav is still in the share"
  held="File $share/meeting.wav lies on a network or FUSE file system, where another computer may still be writing it; it is left where it is until it has been unchanged for 3 s."
  [[ $(e2e_count_lines "[INFO] $held") == 1 ]] || e2e_fail "the share's file was not held back once"
fi
grep -q "\[ERROR\]" "$E2E_TMP/pindle.err" && e2e_fail "errors in the diagnostic log"

e2e_tray_menu "Toggle Sorting"
stopped() { grep -q "\[DEBUG\] Sorting Stopped" "$E2E_TMP/pindle.err"; }
e2e_wait_for 10 stopped || e2e_fail "sorting did not stop"

# A one-shot pass while a file is still open for writing: it stays, the finished one moves; so
# does the file that another computer has just written to in the share.
echo done >"$watch/finished.txt"
exec 4>"$watch/open.txt"
echo partial >&4
if ((fuse)); then
  (while [[ ! -e $E2E_TMP/call.done ]]; do
    head -c 4096 /dev/urandom >>"$behind/call.wav"
    sleep 0.5
  done) &
  call_writer=$!
  e2e_wait_for 5 test -s "$behind/call.wav" || e2e_fail "the share's second writer did not start"
fi
e2e_tray_menu "Run Rules Now"
e2e_wait_for 10 test -f "$sorted/finished.txt" || e2e_fail "finished.txt was not sorted by Run Rules Now"
e2e_wait_for 10 grep -q "File $watch/open.txt is still being written by another program" "$E2E_TMP/pindle.err" ||
  e2e_fail "the open file was not reported"
exec 4>&-
[[ -f $watch/open.txt ]] || e2e_fail "open.txt was moved while it was being written"
if ((fuse)); then
  e2e_wait_for 10 grep -q "File $share/call.wav lies on a network or FUSE file system" "$E2E_TMP/pindle.err" ||
    e2e_fail "the file being written in the share was not reported"
  touch "$E2E_TMP/call.done"
  wait "$call_writer"
  [[ -f $behind/call.wav && ! -e $memory/call.wav ]] || e2e_fail "the pass moved the file being written in the share"
fi

window=$(e2e_wait_window '^OVRIN:Pindle$')
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool mousemove --window "$window" 160 107 click 1
sleep 1
e2e_screenshot log-tab
rm -rf "$memory"
e2e_quit
e2e_pass
