#!/usr/bin/env bash
# Runs a Qt test program on a real X display with a window manager and a tray (lib.sh), where
# fonts, frames and sizes are the ones a user gets:
#   run_on_display.sh PINDLE ARTIFACT_FOLDER TEST_PROGRAM [TEST_FUNCTION...]
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
shift 2
e2e_start_display
"$@" || e2e_fail "$(basename "$1") failed on the display"
e2e_pass
