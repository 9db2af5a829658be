#!/usr/bin/env bash
# Cross-compiles the watcher contract test with the Windows backend and runs it under Wine, in a
# fresh Wine prefix. Usage: run_under_wine.sh SOURCE_DIR OUTPUT_DIR
set -euo pipefail

source_dir=$1
output_dir=$2
compiler=x86_64-w64-mingw32-g++-posix

for tool in "$compiler" wine wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (packages g++-mingw-w64-x86-64-posix, wine, wine64)" >&2
    exit 1
  fi
done

mkdir -p "$output_dir"
program=$output_dir/watcher_contract_test.exe
"$compiler" -std=c++17 -O1 -static -Wall -Wextra -I"$source_dir/src" \
  "$source_dir/tests/sorting/watcher/watcher_contract_test.cpp" \
  "$source_dir/src/sorting/watcher/win/ReadDirectoryChangesWatcher.cpp" \
  -o "$program"

export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/pindle-wine.XXXXXX")
export WINEDEBUG=-all
# No Mono or Gecko installer prompts while the prefix is set up; no display is needed.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

status=0
wine "$program" || status=$?
exit "$status"
