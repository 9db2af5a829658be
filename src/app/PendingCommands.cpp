// TEMPORARY during parallel development: each subsystem removes its commands from here as it
// lands. This file must be gone before the work is submitted.
#include "app/MainForm.h"

void MainForm::setupRulesTab() {}
void MainForm::populate_rules() {}
void MainForm::add_rule() {}
void MainForm::remove_rule() {}
void MainForm::edit_rule() {}
void MainForm::toggle_rule() {}
void MainForm::manage_file_types() {}


void MainForm::toggle_sorting() {}
void MainForm::run_rules_now() {}
void MainForm::stop_sorting_and_wait() {}

void MainForm::set_default_folder() {}
