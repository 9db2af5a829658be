#!/usr/bin/env bash
# Cross-compiles the watcher contract test with the Windows backend and runs it under Wine, in a
# fresh Wine prefix. Usage: run_under_wine.sh SOURCE_DIR OUTPUT_DIR
source "$(dirname "$0")/../support/wine.sh"

source_dir=$1
output_dir=$2
wine_compile "$source_dir/src/watcher" "$output_dir/watcher_contract_test.exe" \
  "$source_dir/tests/watcher/watcher_contract_test.cpp" \
  "$source_dir/src/watcher/win/ReadDirectoryChangesWatcher.cpp"
wine_run "$output_dir/watcher_contract_test.exe"
