# Running a cross-compiled test under Wine, for the scripts that test Windows code on Linux:
# source it, then wine_run (wine_map_drive first, where the test needs more drives). The programs
# are built with the tree (wine.cmake); the prefix is the one WINEPREFIX names, made by the
# fixture that the Wine tests share.
set -euo pipefail

if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX" ]; then
  echo "no Wine prefix at '${WINEPREFIX:-}': run the Wine tests through ctest, which makes it" >&2
  exit 1
fi
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# This test's Wine server ends with it, so that the next test starts one in its own view of the
# mounts.
trap 'wineserver -k 2>/dev/null || true' EXIT

# wine_map_drive LETTER FOLDER: the folder is the drive LETTER: in the prefix.
wine_map_drive() {
  mkdir -p "$WINEPREFIX/dosdevices"
  ln -sfn "$2" "$WINEPREFIX/dosdevices/${1,,}:"
}

# wine_run PROGRAM ARGUMENT...: runs it in the prefix; its status.
wine_run() {
  wine "$@"
}
