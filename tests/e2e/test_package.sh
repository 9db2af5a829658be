#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from this tree, unpacked (never installed
# on the machine), its files and dependencies checked, the desktop entry, the AppStream file and
# the package passed through their validators, and the unpacked program started on a display.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
build=$3

cpack --config "$build/CPackConfig.cmake" -B "$E2E_TMP/package" >"$E2E_TMP/cpack.log" 2>&1 ||
  e2e_fail "cpack failed: $(tail -n 20 "$E2E_TMP/cpack.log")"
deb=$(ls "$E2E_TMP"/package/pindle_*.deb)
root=$E2E_TMP/unpacked
dpkg-deb -x "$deb" "$root"

expected="/usr/bin/pindle -> ../lib/pindle/pindle
/usr/lib/pindle/app_icon.ico
/usr/lib/pindle/pindle
/usr/lib/pindle/updater
/usr/share/applications/com.ovrin.Pindle.desktop
/usr/share/doc/pindle/changelog.gz
/usr/share/doc/pindle/copyright"
for size in 16 22 24 32 48 64 128 256; do
  expected+=$'\n'"/usr/share/icons/hicolor/${size}x${size}/apps/com.ovrin.Pindle.png"
done
expected+=$'\n/usr/share/man/man1/pindle.1.gz\n/usr/share/metainfo/com.ovrin.Pindle.metainfo.xml'
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +\./, ""); print }' | sort)
[[ $actual == "$(sort <<<"$expected")" ]] ||
  e2e_fail "the package holds other files:"$'\n'"$(diff <(sort <<<"$expected") <(echo "$actual"))"

depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libc6* && $depends == *widgets* ]] || e2e_fail "dependencies not found by dpkg-shlibdeps: $depends"
[[ $depends == *sql*-sqlite* ]] || e2e_fail "no dependency on Qt's SQLite driver: $depends"
for size in 16 256; do
  identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/com.ovrin.Pindle.png" |
    grep -qx "${size}x${size}" || e2e_fail "the ${size} px icon has another size"
done

desktop-file-validate "$root/usr/share/applications/com.ovrin.Pindle.desktop" >"$E2E_TMP/desktop.log" 2>&1 ||
  e2e_fail "desktop-file-validate: $(cat "$E2E_TMP/desktop.log")"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.ovrin.Pindle.metainfo.xml" >"$E2E_TMP/appstream.log" 2>&1 ||
  e2e_fail "appstreamcli: $(cat "$E2E_TMP/appstream.log")"
lintian --fail-on error "$deb" >"$E2E_TMP/lintian.log" 2>&1 || e2e_fail "lintian: $(cat "$E2E_TMP/lintian.log")"
! grep -q '^E: ' "$E2E_TMP/lintian.log" || e2e_fail "lintian: $(cat "$E2E_TMP/lintian.log")"
e2e_log "lintian: $(grep -v 'root privileges' "$E2E_TMP/lintian.log" | tr '\n' ' ')"

# Started through the link in bin, as the menu entry's "Exec=pindle" would.
E2E_PINDLE=$root/usr/bin/pindle
e2e_start_display
e2e_start_pindle
e2e_wait_window '^OVRIN:Pindle$' >/dev/null
e2e_wait_tray_icon >/dev/null
e2e_screenshot unpacked
e2e_quit
e2e_pass
