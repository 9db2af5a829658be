# Sourced first by the tests that read the window through the accessibility bus (AT-SPI): runs
# the test again on a session bus of its own, whose accessibility bus keeps its socket in a
# runtime folder of its own, so that two such tests can run side by side.
if [[ -z ${E2E_ON_ACCESSIBILITY_BUS:-} ]]; then
  E2E_BUS_RUNTIME=$(mktemp -d)
  status=0
  env E2E_ON_ACCESSIBILITY_BUS=1 XDG_RUNTIME_DIR="$E2E_BUS_RUNTIME" dbus-run-session -- bash "$0" "$@" || status=$?
  rm -rf "$E2E_BUS_RUNTIME"
  exit "$status"
fi
