#!/usr/bin/env bash
# Runs the watcher's contract test, cross-compiled with the Windows backend, under Wine.
# Usage: run_under_wine.sh WATCHER_CONTRACT_TEST_EXE
source "$(dirname "$0")/../support/wine.sh"
wine_run "$1"
