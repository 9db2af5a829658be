#pragma once

#include <functional>

class QWidget;

// The File menu's exchange commands: rules and the activity log to and from JSON files, with
// file dialogs and message boxes over `window`. An import runs while the window goes on; once its
// records are stored, the callback refreshes what shows them.
namespace ExchangeCommands {

void export_rules(QWidget *window);
void export_logs(QWidget *window);
void import_rules(QWidget *window, const std::function<void()> &rules_changed);
void import_logs(QWidget *window, const std::function<void()> &logs_changed);

}  // namespace ExchangeCommands
