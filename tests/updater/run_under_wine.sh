#!/usr/bin/env bash
# Runs the updater's test, cross-compiled with the Windows form, under Wine, against the updater
# and the restarted program cross-compiled beside it. Usage: run_under_wine.sh WINE_PROGRAM_DIR
source "$(dirname "$0")/../support/wine.sh"
wine_run "$1/updater_test.exe" "$1/updater.exe" "$1/restarted_program.exe"
