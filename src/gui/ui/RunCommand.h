#pragma once

#include "core/Error.h"
#include "ui/MessageBox.h"

#include <QString>
#include <utility>

class QWidget;

// Runs a step of a user command. A failure that a store throws is shown in a critical box with
// the command's title, its text put in place of %1 in `failure`; returns whether the step ran
// to its end.
template <typename Step>
bool run_command(QWidget *parent, const QString &title, const QString &failure, Step &&step)
{
    try {
        std::forward<Step>(step)();
        return true;
    } catch (const Error &error) {
        MessageBox::critical(parent, title, failure.arg(error.text()));
        return false;
    }
}

// The same, showing the failure's text alone.
template <typename Step>
bool run_command(QWidget *parent, const QString &title, Step &&step)
{
    return run_command(parent, title, QStringLiteral("%1"), std::forward<Step>(step));
}
