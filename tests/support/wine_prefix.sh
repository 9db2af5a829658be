#!/usr/bin/env bash
# The Wine prefix that the Wine tests of a tree share: `make DIR` makes it afresh, `remove DIR`
# ends its Wine server and removes it.
set -euo pipefail
export WINEPREFIX=$2 WINEDEBUG=-all
# No Mono or Gecko installer prompts while the prefix is set up; no display is needed.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
case $1 in
  make)
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1
    wineserver -w
    ;;
  remove)
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    ;;
esac
