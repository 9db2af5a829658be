#!/usr/bin/env bash
# The update, end to end: a production build (version 1.0.0) installed in a temporary folder
# beside its updater stores its record at the first start. Then the development hub offers:
# version 2.0 signed with another key, refused with "Update Error"; an older version, never
# offered; a record whose exe_location names another file, refused; 2.0 to an install folder the
# user cannot write, never offered; a 2.0 that crashes at its start, which the updater takes out
# again, the old version telling why and the offer coming back at the next start. Last the real
# 2.0, with exe_location in another folder: the user answers Yes, the progress dialog runs, the
# program ends, the updater keeps the old executable as pindle.bak, puts the new one in place and
# starts it, and the new version stores its record and does not offer itself again.
#   test_update.sh PINDLE ARTIFACTS PINDLE_PRODUCTION PINDLE_NEXT_VERSION UPDATER
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
production=$(realpath "$3")
next_version=$(realpath "$4")
updater=$(realpath "$5")

install=$E2E_TMP/install
mkdir -p "$install"
cp "$production" "$install/pindle"
cp "$updater" "$install/updater"
cp "$(dirname "$E2E_PINDLE")/app_icon.ico" "$install/"
E2E_PINDLE=$install/pindle

e2e_start_display
e2e_start_devhub 3000

# The trusted key in the settings, another key that signs the archive to refuse.
minisign -G -W -f -p "$E2E_TMP/trusted.pub" -s "$E2E_TMP/trusted.key" >/dev/null
minisign -G -W -f -p "$E2E_TMP/other.pub" -s "$E2E_TMP/other.key" >/dev/null
printf '\n[update]\npublic_key=%s\n' "$(sed -n 2p "$E2E_TMP/trusted.pub")" >>"$OVRIN_ROOT/Pindle/pindle.ini"

downloads=$E2E_TMP/downloads
mkdir -p "$E2E_TMP/stage"
cp "$next_version" "$E2E_TMP/stage/pindle"
echo "What is new in this version." >"$E2E_TMP/stage/readme.txt"
(cd "$E2E_TMP/stage" && python3 -m zipfile -c "$downloads/pindle-next.zip" pindle readme.txt)
cp "$downloads/pindle-next.zip" "$downloads/pindle-other-key.zip"
cp "$downloads/pindle-next.zip" "$downloads/pindle-old.zip"
minisign -S -s "$E2E_TMP/trusted.key" -m "$downloads/pindle-next.zip" -t "OVRIN:Pindle 2.0" >/dev/null
minisign -S -s "$E2E_TMP/other.key" -m "$downloads/pindle-other-key.zip" -t "OVRIN:Pindle 2.0" >/dev/null
minisign -S -s "$E2E_TMP/trusted.key" -m "$downloads/pindle-old.zip" -t "OVRIN:Pindle 0.9" >/dev/null
# A version that crashes at once.
mkdir -p "$E2E_TMP/crashing"
printf '#!/bin/sh\nkill -SEGV $$\n' >"$E2E_TMP/crashing/pindle"
chmod 755 "$E2E_TMP/crashing/pindle"
(cd "$E2E_TMP/crashing" && python3 -m zipfile -c "$downloads/pindle-crashing.zip" pindle)
minisign -S -s "$E2E_TMP/trusted.key" -m "$downloads/pindle-crashing.zip" -t "OVRIN:Pindle 2.0" >/dev/null
archive_size=$(stat -c %s "$downloads/pindle-next.zip")
e2e_log "update archive: $archive_size bytes"

# The hub's record of this program: where it is installed, and the archive of the given version.
hub_record() {  # VERSION ARCHIVE [EXE_LOCATION]
  python3 - "$E2E_SOURCE/devhub/data.json" "$1" "https://127.0.0.1:$E2E_HUB_PORT/downloads/$2" "${3:-$install/pindle}" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
record = data["program_info"]["OVRIN:Pindle"]
record.update(version_number=sys.argv[2], download_location=sys.argv[3], exe_location=sys.argv[4])
print(json.dumps(data))
PY
}

# 1. The first start stores the record, offering nothing.
e2e_hub_data "$(hub_record 1.0 pindle-next.zip)"
e2e_start_pindle
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_no_window '^Update Available$' || e2e_fail "an update was offered at the first start"
e2e_quit

stored_version() { sqlite3 "$OVRIN_ROOT/DB/MasterDB.db" "SELECT version_number FROM program_info WHERE program_id = 7"; }
# Starts the program and expects no offer, and the INFO line that says why.
expect_not_offered() {  # WHY
  e2e_start_pindle
  e2e_wait_window '^OVRIN:Pindle$' >/dev/null
  # An offer comes before the main window, never after it.
  e2e_no_window '^Update Available$' || e2e_fail "an update was offered: $1"
  grep -qF "[INFO] $1" "$E2E_TMP/pindle.err" || e2e_fail "no INFO line \"$1\": $(cat "$E2E_TMP/pindle.err")"
  e2e_quit
}

# 2. A newer version signed with another key: refused, and the installed program goes on.
e2e_hub_data "$(hub_record 2.0 pindle-other-key.zip)"
e2e_start_pindle
offer=$(e2e_wait_window '^Update Available$')
e2e_keys "$offer" alt+y
refusal=$(e2e_wait_window '^Update Error$')
sleep 0.5
e2e_screenshot refused
e2e_keys "$refusal" Return
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
cmp -s "$install/pindle" "$production" || e2e_fail "the refused update changed the installed program"
[[ ! -e $install/pindle.bak && ! -e $OVRIN_ROOT/Updates/updater ]] || e2e_fail "the refused update was handed off"
e2e_quit

# 3. An older version, genuinely signed as it: never offered (no rollback).
e2e_hub_data "$(hub_record 0.9 pindle-old.zip)"
expect_not_offered 'Version "0.9" on the hub is not offered: it is not newer than the running version 1.0.0.'

# 4. A record that names another file to replace: refused before anything is downloaded.
echo "the user's notes" >"$install/README.txt"
e2e_hub_data "$(hub_record 2.0 pindle-next.zip "$install/README.txt")"
e2e_start_pindle
offer=$(e2e_wait_window '^Update Available$')
e2e_keys "$offer" alt+y
refusal=$(e2e_wait_window '^Update Error$')
e2e_keys "$refusal" Return
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
[[ $(cat "$install/README.txt") == "the user's notes" && ! -e $install/README.txt.bak ]] ||
  e2e_fail "the user's file was touched"
cmp -s "$install/pindle" "$production" || e2e_fail "the refused update changed the installed program"
e2e_quit

# 5. An install folder this user cannot write (the package's /usr/lib/pindle): never offered.
e2e_hub_data "$(hub_record 2.0 pindle-next.zip)"
chattr +i "$install"
expect_not_offered "Version \"2.0\" on the hub is not offered: installed by the package manager: update it there ($install cannot be written)."
chattr -i "$install"

# 6. A new version that crashes at once: the updater puts the old one back and starts it, which
# shows why; the stored record still names the installed version, and the next start offers again.
e2e_hub_data "$(hub_record 2.0 pindle-crashing.zip)"
e2e_start_pindle
offer=$(e2e_wait_window '^Update Available$')
e2e_keys "$offer" alt+y
e2e_expect_exit 0
e2e_wait_for 40 e2e_find_window '^Update Error$' || e2e_fail "the old version did not tell of the failed update"
e2e_screenshot crashed
cmp -s "$install/pindle" "$production" || e2e_fail "the crashing version stayed installed"
[[ ! -e $install/pindle.bak ]] || e2e_fail "the backup name is still taken"
[[ $(stored_version) == 1.0 ]] || e2e_fail "the stored record names version $(stored_version)"
E2E_PINDLE_PID=$(xdotool getwindowpid "$(e2e_find_window '^Update Error$')")
E2E_PIDS+=("$E2E_PINDLE_PID")
e2e_keys "$(e2e_find_window '^Update Error$')" Return
window=$(e2e_wait_window '^OVRIN:Pindle$')
e2e_no_window '^Update Available$' || e2e_fail "the failed update was offered again at once"
e2e_keys "$window" ctrl+q
e2e_wait_for 15 e2e_pindle_ended || e2e_fail "the old version did not end"
[[ ! -e $OVRIN_ROOT/Updates/update_outcome.txt ]] || e2e_fail "the outcome was not removed"
e2e_start_pindle
offer=$(e2e_wait_window '^Update Available$')
e2e_keys "$offer" alt+n
e2e_wait_window '^Update Cancelled$' >/dev/null
e2e_keys "$(e2e_find_window '^Update Cancelled$')" Return
e2e_quit

# 7. The newer version signed with the trusted key, downloaded slowly enough to be seen; the record
# names the executable in another folder, and the running one is replaced all the same.
e2e_hub_data "$(hub_record 2.0 pindle-next.zip "$E2E_TMP/elsewhere/pindle")"
pause_ms=$((4000 * 262144 / archive_size + 1))
e2e_hub_control "{\"downloads\": {\"piece\": 262144, \"pause_ms\": $pause_ms}}"
e2e_start_pindle
offer=$(e2e_wait_window '^Update Available$')
sleep 0.5
e2e_screenshot offer
started=$(date +%s%N)
e2e_keys "$offer" alt+y
e2e_wait_window '^Updating$' >/dev/null
sleep 1.5
e2e_screenshot progress
e2e_expect_exit 0
e2e_log "downloaded, verified, unpacked and handed off in $((($(date +%s%N) - started) / 1000000)) ms"
[[ $(stored_version) == 1.0 ]] || e2e_fail "the record was stored before the new version ran"

archives=("$OVRIN_ROOT"/Updates/OVRIN:Pindle_update_[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]_[0-9][0-9][0-9][0-9][0-9][0-9].zip)
[[ -f ${archives[0]} ]] || e2e_fail "no archive named with its time: $(ls "$OVRIN_ROOT/Updates")"
cmp -s "$OVRIN_ROOT/Updates/updater" "$updater" || e2e_fail "the updater was not placed in the update folder"

# The updater waits 5 s for the program to end, then swaps the executables and, 2 s later,
# starts the new version.
e2e_wait_for 30 test -f "$OVRIN_ROOT/next-version-started" || e2e_fail "the new version did not start"
cmp -s "$install/pindle" "$next_version" || e2e_fail "the installed executable is not the new version"
cmp -s "$install/pindle.bak" "$production" || e2e_fail "the old executable was not kept as pindle.bak"
[[ ! -e $OVRIN_ROOT/Updates/pindle ]] || e2e_fail "the new executable is still in the update folder"
[[ ! -e $E2E_TMP/elsewhere ]] || e2e_fail "something was put where the record's exe_location points"
# The updater watches the new version for 10 s before it reports.
e2e_wait_for 20 grep -q "^Update completed successfully.$" "$E2E_TMP/pindle.out" ||
  e2e_fail "the updater did not report: $(cat "$E2E_TMP/pindle.out")"
grep -q "^Application restarted successfully.$" "$E2E_TMP/pindle.out" || e2e_fail "no restart line"

# The new version runs, stores its record and offers nothing.
e2e_wait_for 30 e2e_find_window '^OVRIN:Pindle$' || e2e_fail "no window of the new version"
window=$(e2e_find_window '^OVRIN:Pindle$')
E2E_PINDLE_PID=$(xdotool getwindowpid "$window")
E2E_PIDS+=("$E2E_PINDLE_PID")
e2e_no_window '^Update Available$' || e2e_fail "the new version offered itself again"
grep -q "^Local data is up to date with the API.$" "$E2E_TMP/pindle.out" ||
  e2e_fail "the new version did not store its record: $(cat "$E2E_TMP/pindle.out")"
[[ $(stored_version) == 2.0 ]] || e2e_fail "the stored record names version $(stored_version)"
e2e_screenshot new-version
e2e_keys "$window" ctrl+q
e2e_wait_for 15 e2e_pindle_ended || e2e_fail "the new version did not end"
e2e_pass
