/*
 * Maps MainForm command names to member-function pointers, so data-driven tests can name a command
 * as a string in a _data table and call it as (form.*command_named(name))(). The table is built
 * once, on the first call, as a function-local static. Only void members taking no arguments fit
 * the Command type.
 */
#pragma once

#include "mainwindow/MainForm.h"

#include <QHash>
#include <QString>

// The main window's commands by their method names, for tables of cases.
using Command = void (MainForm::*)();

inline Command command_named(const QString &name)
{
    static const QHash<QString, Command> commands = {
        {QStringLiteral("add_rule"), &MainForm::add_rule},
        {QStringLiteral("remove_rule"), &MainForm::remove_rule},
        {QStringLiteral("edit_rule"), &MainForm::edit_rule},
        {QStringLiteral("toggle_rule"), &MainForm::toggle_rule},
        {QStringLiteral("manage_file_types"), &MainForm::manage_file_types},
        {QStringLiteral("import_logs"), &MainForm::import_logs},
        {QStringLiteral("import_rules"), &MainForm::import_rules},
        {QStringLiteral("export_logs"), &MainForm::export_logs},
        {QStringLiteral("export_rules"), &MainForm::export_rules},
        {QStringLiteral("showReportWindow"), &MainForm::showReportWindow},
        {QStringLiteral("toggle_sorting"), &MainForm::toggle_sorting},
        {QStringLiteral("run_rules_now"), &MainForm::run_rules_now},
        {QStringLiteral("set_default_folder"), &MainForm::set_default_folder},
        {QStringLiteral("show_folder_setup_window"), &MainForm::show_folder_setup_window},
        {QStringLiteral("about_show"), &MainForm::about_show},
        {QStringLiteral("donate_show"), &MainForm::donate_show},
        {QStringLiteral("tutorial_show"), &MainForm::tutorial_show},
    };
    // An unknown name fails this assertion in debug builds. With assertions off, value() returns a
    // null member pointer, which must not be called.
    Q_ASSERT(commands.contains(name));
    return commands.value(name);
}
