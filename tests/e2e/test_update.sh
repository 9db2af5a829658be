#!/usr/bin/env bash
# The update, end to end: a production build installed in a temporary folder beside its updater
# stores its record at the first start. Then the development hub offers a newer version: signed
# with another key, it is refused with "Update Error" and the installed program starts as before;
# signed with the trusted key, the user answers Yes, the progress dialog runs, the program ends,
# the updater keeps the old executable as pindle.bak, puts the new one in place and starts it,
# and the new version does not offer itself again.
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
minisign -S -s "$E2E_TMP/trusted.key" -m "$downloads/pindle-next.zip" -t "OVRIN:Pindle next version" >/dev/null
minisign -S -s "$E2E_TMP/other.key" -m "$downloads/pindle-other-key.zip" -t "OVRIN:Pindle next version" >/dev/null
archive_size=$(stat -c %s "$downloads/pindle-next.zip")
e2e_log "update archive: $archive_size bytes"

# The hub's record of this program: where it is installed, and the archive of the given version.
hub_record() {  # VERSION ARCHIVE
  python3 - "$E2E_SOURCE/devhub/data.json" "$1" "https://127.0.0.1:$E2E_HUB_PORT/downloads/$2" "$install/pindle" <<'PY'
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

# 3. The newer version signed with the trusted key, downloaded slowly enough to be seen.
e2e_hub_data "$(hub_record 2.0 pindle-next.zip)"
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
grep -q "^Program information updated successfully.$" "$E2E_TMP/pindle.out" || e2e_fail "the new record was not stored"

archives=("$OVRIN_ROOT"/Updates/OVRIN:Pindle_update_[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]_[0-9][0-9][0-9][0-9][0-9][0-9].zip)
[[ -f ${archives[0]} ]] || e2e_fail "no archive named with its time: $(ls "$OVRIN_ROOT/Updates")"
cmp -s "$OVRIN_ROOT/Updates/updater" "$updater" || e2e_fail "the updater was not placed in the update folder"

# The updater waits 5 s for the program to end, then swaps the executables and, 2 s later,
# starts the new version.
e2e_wait_for 30 test -f "$OVRIN_ROOT/next-version-started" || e2e_fail "the new version did not start"
cmp -s "$install/pindle" "$next_version" || e2e_fail "the installed executable is not the new version"
cmp -s "$install/pindle.bak" "$production" || e2e_fail "the old executable was not kept as pindle.bak"
[[ ! -e $OVRIN_ROOT/Updates/pindle ]] || e2e_fail "the new executable is still in the update folder"
e2e_wait_for 10 grep -q "^Update completed successfully.$" "$E2E_TMP/pindle.out" ||
  e2e_fail "the updater did not report: $(cat "$E2E_TMP/pindle.out")"
grep -q "^Application restarted successfully.$" "$E2E_TMP/pindle.out" || e2e_fail "no restart line"

# The new version runs, finds its record stored and offers nothing.
e2e_wait_for 30 e2e_find_window '^OVRIN:Pindle$' || e2e_fail "no window of the new version"
window=$(e2e_find_window '^OVRIN:Pindle$')
E2E_PINDLE_PID=$(xdotool getwindowpid "$window")
E2E_PIDS+=("$E2E_PINDLE_PID")
e2e_no_window '^Update Available$' || e2e_fail "the new version offered itself again"
grep -q "^Local data is up to date with the API.$" "$E2E_TMP/pindle.out" ||
  e2e_fail "the new version did not find its record: $(cat "$E2E_TMP/pindle.out")"
e2e_screenshot new-version
e2e_keys "$window" ctrl+q
e2e_wait_for 15 e2e_pindle_ended || e2e_fail "the new version did not end"
e2e_pass
