# Cross-compiling a test with the Windows forms and running it under Wine, for the scripts that
# test Windows code on Linux: source it, then wine_compile and wine_run.
set -euo pipefail

WINE_COMPILER=x86_64-w64-mingw32-g++-posix

for tool in "$WINE_COMPILER" wine wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (packages g++-mingw-w64-x86-64-posix, wine, wine64)" >&2
    exit 1
  fi
done

# wine_compile INCLUDE_DIR OUTPUT SOURCE...: a static Windows executable.
wine_compile() {
  local include_dir=$1 output=$2
  shift 2
  mkdir -p "$(dirname "$output")"
  "$WINE_COMPILER" -std=c++17 -O1 -static -Wall -Wextra -I"$include_dir" "$@" -o "$output"
}

# wine_run PROGRAM ARGUMENT...: runs it in a fresh Wine prefix, removed afterwards; its status.
wine_run() {
  export WINEPREFIX
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/pindle-wine.XXXXXX")
  export WINEDEBUG=-all
  # No Mono or Gecko installer prompts while the prefix is set up; no display is needed.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
  wine "$@"
}
