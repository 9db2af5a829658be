# Cross-compiling a test with the Windows forms and running it under Wine, for the scripts that
# test Windows code on Linux: source it, then wine_compile and wine_run (wine_prefix and
# wine_map_drive first, where the test needs more drives).
set -euo pipefail

WINE_COMPILER=x86_64-w64-mingw32-g++-posix

for tool in "$WINE_COMPILER" wine wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (packages g++-mingw-w64-x86-64-posix, wine, wine64)" >&2
    exit 1
  fi
done

# wine_compile INCLUDE_DIR OUTPUT SOURCE...: a static Windows executable, with the warnings of the
# native build; a warning fails it where PINDLE_WERROR is 1, as in a tree built with -DPINDLE_WERROR=ON.
wine_compile() {
  local include_dir=$1 output=$2
  shift 2
  local warnings=(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wold-style-cast)
  [ "${PINDLE_WERROR:-0}" = 1 ] && warnings+=(-Werror)
  mkdir -p "$(dirname "$output")"
  "$WINE_COMPILER" -std=c++17 -O1 -static "${warnings[@]}" -I"$include_dir" "$@" -o "$output"
}

# wine_prefix: a fresh Wine prefix in WINEPREFIX, removed when the script ends.
wine_prefix() {
  export WINEPREFIX
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/pindle-wine.XXXXXX")
  export WINEDEBUG=-all
  # No Mono or Gecko installer prompts while the prefix is set up; no display is needed.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
  # Made now, so that drives can be added to it before the program starts.
  wine wineboot --init >/dev/null 2>&1
  WINE_PREFIX_MADE=1
}

# wine_map_drive LETTER FOLDER: the folder is the drive LETTER: in the prefix that wine_prefix made.
wine_map_drive() {
  mkdir -p "$WINEPREFIX/dosdevices"
  ln -sfn "$2" "$WINEPREFIX/dosdevices/${1,,}:"
}

# wine_run PROGRAM ARGUMENT...: runs it in the prefix that wine_prefix made, else in a fresh
# one; its status.
wine_run() {
  [ -n "${WINE_PREFIX_MADE:-}" ] || wine_prefix
  wine "$@"
}
