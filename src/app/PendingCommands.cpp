// TEMPORARY during parallel development: each subsystem removes its commands from here as it
// lands. This file must be gone before the work is submitted.
#include "app/MainForm.h"

void MainForm::setupLogsTab() {}
void MainForm::populate_logs() {}
void MainForm::import_logs() {}
void MainForm::import_rules() {}
void MainForm::export_logs() {}
void MainForm::export_rules() {}
void MainForm::showReportWindow() {}

void MainForm::toggle_sorting() {}
void MainForm::run_rules_now() {}
void MainForm::stop_sorting_and_wait() {}

void MainForm::show_folder_setup_window() {}

void MainForm::about_show() {}
void MainForm::donate_show() {}
void MainForm::tutorial_show() {}
