#!/usr/bin/env bash
# Ends the real program in the middle of its moves, by SIGTERM (what a logout sends) and by
# SIGKILL (a crash), at random moments of a sort pass, of continuous sorting and of an undo. The
# destination lies on /dev/shm and, where root can mount one, on a loop-mounted ext4 volume,
# which syncs its folders for real; the Desktop lies on another volume, so every move is a copy.
# After a SIGTERM the program ends with status 0 having finished what it had begun and begun
# nothing after the request (no file attempted or moved back after its line); after a
# SIGKILL the next start repairs. Either way every file lies in exactly one place with its bytes,
# no temporary copy is left, and the journal and the activity log agree with the disk.
#   test_interrupted_moves.sh PINDLE ARTIFACTS
# The rounds take turns at the three actions and the two signals, counting on from one volume to
# the next, so that three rounds per volume (the default) meet each of the six pairs once.
# PINDLE_E2E_ROUNDS sets the rounds per volume for a longer run; PINDLE_E2E_SEED repeats the
# random moments of an earlier run, whose seed the run prints first.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
rounds=${PINDLE_E2E_ROUNDS:-3}
seed=${PINDLE_E2E_SEED:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
e2e_log "seed $seed (PINDLE_E2E_SEED=$seed repeats this run), $rounds rounds per volume"
RANDOM=$seed
e2e_start_display
desk=$HOME/Desktop
stash=$E2E_TMP/stash
mkdir -p "$stash"

volumes=()
shm=$(mktemp -d /dev/shm/pindle-e2e-XXXXXX)
E2E_CLEANUP+=("rm -rf '$shm'")
volumes+=("$shm")
ext4=$E2E_TMP/ext4
mkdir -p "$ext4"
if [[ $(id -u) == 0 ]] && truncate -s 512M "$E2E_TMP/ext4.img" && mkfs.ext4 -q -F "$E2E_TMP/ext4.img" >/dev/null 2>&1 &&
  mount -o loop "$E2E_TMP/ext4.img" "$ext4" 2>/dev/null; then
  E2E_CLEANUP+=("umount '$ext4'")
  volumes+=("$ext4")
else
  e2e_log "skipped the ext4 volume: mounting a loop device needs root and a loop device; /dev/shm only"
fi

declare -A SUM  # the name of each file made for the current volume -> the md5 of its bytes

# Makes new files of random bytes in the stash; they reach the Desktop by a rename, whole.
make_files() {  # prefix count
  local i name
  for ((i = 0; i < $2; i++)); do
    name=$1-$i.bin
    head -c 131072 /dev/urandom >"$stash/$name"
    SUM[$name]=$(md5sum <"$stash/$name" | cut -d' ' -f1)
  done
}
put_on_desktop() { mv "$stash"/"$1"-*.bin "$desk/"; }

# The safe move's temporary copies left on the Desktop or in the destination, if it exists.
temporary_copies() {  # dest
  local folders=("$desk")
  [[ -d $1 ]] && folders+=("$1")
  find "${folders[@]}" -name '.pindle-move-*'
}

md5_of() { md5sum <"$1" | cut -d' ' -f1; }

# Every file made lies on the Desktop or in the destination, not both, with its bytes; nothing
# else lies in the destination; no temporary copy and no unfinished move is left; each file has
# as many journal rows and "Successfully moved" entries as it was moved, and as many marks of
# being undone and entries of moving back as it was moved back.
check_consistent() {  # dest when
  local dest=$1 when=$2 name in_desk in_dest path rows undone sorted back target
  local -A ROWS UNDONE LOGGED
  [[ $(e2e_sql "SELECT COUNT(*) FROM moveintent") == 0 ]] ||
    e2e_fail "$when: unfinished moves in the journal: $(e2e_sql 'SELECT kind, CAST(source AS TEXT), CAST(target AS TEXT) FROM moveintent')"
  local leftovers
  leftovers=$(temporary_copies "$dest")
  [[ -z $leftovers ]] || e2e_fail "$when: temporary copies left: $leftovers"
  while IFS='|' read -r target rows undone; do
    ROWS[$target]=$rows
    UNDONE[$target]=$undone
  done < <(e2e_sql "SELECT CAST(target AS TEXT), COUNT(*), SUM(undone) FROM movejournal GROUP BY target")
  while IFS='|' read -r path rows; do
    LOGGED[$path]=$rows
  done < <(e2e_sql "SELECT message, COUNT(*) FROM log WHERE message LIKE 'Successfully moved %' GROUP BY message")
  for name in "${!SUM[@]}"; do
    [[ -e $stash/$name ]] && continue  # not yet on the Desktop
    in_desk=0 in_dest=0
    [[ -e $desk/$name ]] && in_desk=1
    [[ -e $dest/$name ]] && in_dest=1
    ((in_desk + in_dest == 1)) || e2e_fail "$when: $name lies in $((in_desk + in_dest)) places"
    path=$desk/$name
    ((in_dest)) && path=$dest/$name
    [[ $(md5_of "$path") == "${SUM[$name]}" ]] || e2e_fail "$when: $path does not hold its bytes"
    target=$dest/$name
    rows=${ROWS[$target]:-0} undone=${UNDONE[$target]:-0}
    ((rows - undone == in_dest)) ||
      e2e_fail "$when: $name has $rows journal rows, $undone of them undone, but lies in $(dirname "$path")"
    sorted=${LOGGED["Successfully moved $desk/$name to $target"]:-0}
    back=${LOGGED["Successfully moved $target back to $desk/$name"]:-0}
    ((sorted == rows && back == undone)) ||
      e2e_fail "$when: $name: the log has $sorted moves and $back moves back, the journal $rows and $undone"
  done
  # An undo that ended takes the destination away with its last file.
  [[ -d $dest ]] || return 0
  local extra
  extra=$(ls -A "$dest" | grep -v -x -F -f <(printf '%s\n' "${!SUM[@]}") || true)
  [[ -z $extra ]] || e2e_fail "$when: files in the destination that were never made: $extra"
}

start() {
  # Each round chooses its own action: the program would start again the continuous sorting
  # that a round ended with.
  sed -i '/^continuous=/d' "$OVRIN_ROOT/Pindle/pindle.ini"
  e2e_start_pindle
  e2e_wait_window '^OVRIN:Pindle$' >/dev/null
}

logged() { grep -q "$1" "$E2E_TMP/pindle.err"; }

# Nothing begins once the quit is asked: the line that tells of it comes after the last file
# attempted and the last file moved back.
nothing_begun_after_quit() {  # when
  local begun
  begun=$(sed -n '/Asked to end by the system; quitting./,$p' "$E2E_TMP/pindle.err" |
    grep -cE "Attempting to sort file|Successfully moved .* back to" || true)
  ((begun == 0)) || e2e_fail "$1: $begun files begun after the quit was asked"
}

# Waits for the first line of the action's work (looking every 20 ms), then a random moment of up
# to 0.3 s, while the action still moves files.
at_a_random_moment() {
  local tries=1500
  until logged "$1"; do
    ((tries-- > 0)) || e2e_fail "no line '$1' in the diagnostic log"
    sleep 0.02
  done
  sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.3f", r / 32768 * 0.3 }')"
}

sort_pass() {  # prefix
  make_files "$1" 60
  put_on_desktop "$1"
  e2e_tray_menu "Run Rules Now"
  at_a_random_moment "Attempting to sort file"
}

continuous() {  # prefix
  e2e_tray_menu "Toggle Sorting"
  e2e_wait_watching "$desk"
  make_files "$1" 60
  put_on_desktop "$1"
  at_a_random_moment "Attempting to sort file"
}

# Undoes the latest run, when there is one to undo.
undo() {
  local window question
  window=$(e2e_wait_window '^OVRIN:Pindle$')
  e2e_keys "$window" alt+s
  e2e_wait_for 10 e2e_popup_menus || e2e_fail "the Sorting menu did not open"
  xdotool key Down Return
  question=$(e2e_wait_window '^Undo Last Run$')
  if [[ $(e2e_sql "SELECT COUNT(*) FROM movejournal WHERE undone = 0") == 0 ]]; then
    e2e_keys "$question" Return  # nothing to undo: the box only says so
    return
  fi
  e2e_keys "$question" alt+y
  at_a_random_moment "Successfully moved .* back to"
}

first_round=1
for volume in "${volumes[@]}"; do
  dest=$volume/Sorted
  SUM=()
  rm -f "$desk"/*.bin
  start
  # Each volume begins with no run to undo: an undo as its first round would bring back the
  # files of the volume before, which this volume's checks do not know.
  e2e_sql "DELETE FROM movejournal; DELETE FROM sortingrule; INSERT INTO sortingrule (keyword, file_type, destination, enabled, priority)
    VALUES ('*', 'all', '$dest', 1, 1)"
  for ((round = first_round; round < first_round + rounds; round++)); do
    prefix=r$round
    case $((round % 3)) in
      1) action=sort_pass ;;
      2) action=continuous ;;
      0) action=undo ;;
    esac
    "$action" "$prefix"
    if ((round % 2)); then
      e2e_log "$(date +%T) $volume, round $round: SIGKILL during $action"
      kill -KILL "$E2E_PINDLE_PID"
      e2e_wait_exit
      e2e_log "unfinished moves left: $(e2e_sql "SELECT COUNT(*) FROM moveintent"), temporary copies:" \
        "$(temporary_copies "$dest" | wc -l)"
      start  # repairs
      check_consistent "$dest" "$volume, round $round, after SIGKILL during $action and a new start"
    else
      e2e_log "$(date +%T) $volume, round $round: SIGTERM during $action"
      kill -TERM "$E2E_PINDLE_PID"
      e2e_expect_exit 0
      check_consistent "$dest" "$volume, round $round, after SIGTERM during $action"
      grep -q "Asked to end by the system; quitting." "$E2E_TMP/pindle.err" || e2e_fail "the SIGTERM was not handled"
      nothing_begun_after_quit "$volume, round $round, SIGTERM during $action"
      start
      check_consistent "$dest" "$volume, round $round, after SIGTERM during $action and a new start"
    fi
  done
  e2e_quit
  check_consistent "$dest" "$volume, at the end"
  first_round=$round
done
e2e_log "$(date +%T) done"
e2e_pass
