# Shared by scripts/run and scripts/test: install what is missing, configure and build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PINDLE_BUILD_DIR:-$ROOT/build}"
# The same program built with Qt 6, beside the Qt 5 tree.
BUILD_QT6="$BUILD-qt6"

PACKAGES=(
  cmake g++ make pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
  libarchive-dev libsodium-dev libpcre2-dev minisign
  xvfb xauth openbox trayer xdotool imagemagick x11-utils
  sqlite3 openssl inotify-tools python3 curl
  g++-mingw-w64-x86-64-posix wine wine64
  organize hyperfine
  dpkg-dev file lintian desktop-file-utils appstream
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
      echo "Run as root to install the missing packages." >&2
      exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

# Configures and builds one tree: build DIR [CMAKE_OPTION...]
build() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
