// TEMPORARY during parallel development: each subsystem removes its commands from here as it
// lands. This file must be gone before the work is submitted.
#include "app/MainForm.h"

void MainForm::toggle_sorting() {}
void MainForm::run_rules_now() {}
void MainForm::stop_sorting_and_wait() {}
