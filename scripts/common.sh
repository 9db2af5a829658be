# Shared by scripts/run, scripts/test and scripts/devhub: install what is missing, configure and build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PINDLE_BUILD_DIR:-$ROOT/build}"
# The same program built with Qt 6, beside the Qt 5 tree.
BUILD_QT6="$BUILD-qt6"
# The unit tests built with the address and undefined-behaviour sanitizers.
BUILD_SANITIZE="$BUILD-sanitize"

# What building and running the program needs (qtbase5-dev and qt6-base-dev bring Qt Concurrent).
RUN_PACKAGES=(
  cmake g++ ninja-build pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite
  libarchive-dev libsodium-dev libsqlite3-dev libpcre2-dev
)
# What the tests, the benchmarks, the Qt 6 tree, the format check, the Windows checks and the
# package need besides.
TEST_PACKAGES=(
  "${RUN_PACKAGES[@]}"
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
  minisign
  xvfb xauth openbox trayer xdotool imagemagick x11-utils
  sqlite3 openssl inotify-tools python3 curl
  bindfs
  at-spi2-core python3-pyatspi dbus
  clang-format
  g++-mingw-w64-x86-64-posix wine wine64
  organize hyperfine
  dpkg-dev file lintian desktop-file-utils appstream
)

# install_missing PACKAGE...: installs those of the packages that are not installed yet.
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing ${#missing[@]} packages: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Run as root to install the missing packages." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
}

# build DIR [CMAKE_OPTION...] [-- TARGET...]: configures and builds one tree (RelWithDebInfo unless
# an option names another build type), every target unless some are named.
build() {
  local dir=$1
  shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  targets=("$@")
  echo "Building ${targets[*]:-everything} in $dir"
  # Ninja keeps both cores busy to the end; a tree configured before with another generator
  # keeps that one.
  local generator=()
  [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S "$ROOT" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
  else
    cmake --build "$dir" -j "$(nproc)"
  fi
}
