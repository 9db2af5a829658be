#!/usr/bin/env bash
# Cross-compiles the updater, its test and the program it restarts in the test with the Windows
# forms and runs the test under Wine, in a fresh Wine prefix. Usage: run_under_wine.sh SOURCE_DIR OUTPUT_DIR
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
updater_sources=("$source_dir/src/updater/Updater.cpp" "$source_dir/src/updater/win/UpdaterPlatform.cpp")
build() {  # OUTPUT SOURCE...
  local output=$1
  shift
  "$compiler" -std=c++17 -O1 -static -Wall -Wextra -I"$source_dir/src" "$@" -o "$output_dir/$output"
}
build updater.exe "$source_dir/src/updater/main.cpp" "${updater_sources[@]}"
build updater_test.exe "$source_dir/tests/updater/updater_test.cpp" "${updater_sources[@]}"
build restarted_program.exe "$source_dir/tests/updater/restarted_program.cpp"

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
wine "$output_dir/updater_test.exe" "$output_dir/updater.exe" "$output_dir/restarted_program.exe" || status=$?
exit "$status"
