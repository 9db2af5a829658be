#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What the sorting commands need from the window they serve.
class SortingWindow
{
public:
    virtual ~SortingWindow() = default;

    // The parent of the commands' boxes and windows.
    virtual QWidget *widget() = 0;
    virtual void show_status(const QString &text) = 0;
    // Whether continuous sorting is on, and the folders it sorts as people read them.
    virtual void show_sorting_state(bool on, const QString &folders) = 0;
    // Continuous sorting of these folders has (re)started.
    virtual void continuous_sorting_started(const QStringList &folders) = 0;
    // Off while an undo moves files back: sorting would take them straight away again.
    virtual void enable_moving_commands(bool enabled) = 0;
    // The activity log changed; called on the GUI thread.
    virtual void logs_updated() = 0;
};
