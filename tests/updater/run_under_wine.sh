#!/usr/bin/env bash
# Cross-compiles the updater, its test and the program it restarts in the test with the Windows
# forms and runs the test under Wine, in a fresh Wine prefix. Usage: run_under_wine.sh SOURCE_DIR OUTPUT_DIR
source "$(dirname "$0")/../support/wine.sh"

source_dir=$1
output_dir=$2
updater_sources=("$source_dir/src/updater/Updater.cpp" "$source_dir/src/updater/win/UpdaterPlatform.cpp")
wine_compile "$source_dir/src/updater" "$output_dir/updater.exe" "$source_dir/src/updater/main.cpp" "${updater_sources[@]}"
wine_compile "$source_dir/src/updater" "$output_dir/updater_test.exe" "$source_dir/tests/updater/updater_test.cpp" "${updater_sources[@]}"
wine_compile "$source_dir/src/updater" "$output_dir/restarted_program.exe" "$source_dir/tests/updater/restarted_program.cpp"
wine_run "$output_dir/updater_test.exe" "$output_dir/updater.exe" "$output_dir/restarted_program.exe"
