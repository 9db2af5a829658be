#pragma once

#include <QString>

class QWidget;

// What the sorting commands need from the window they serve.
class SortingWindow
{
public:
    virtual ~SortingWindow() = default;

    // The parent of the commands' boxes and windows.
    virtual QWidget *widget() = 0;
    virtual void show_status(const QString &text) = 0;
    // Whether continuous sorting is on, and the folder it sorts.
    virtual void show_sorting_state(bool on, const QString &folder) = 0;
    // The user has started continuous sorting of `folder`.
    virtual void continuous_sorting_started(const QString &folder) = 0;
    // Off while an undo moves files back: sorting would take them straight away again.
    virtual void enable_moving_commands(bool enabled) = 0;
    // The activity log changed; called on the GUI thread.
    virtual void logs_updated() = 0;
};
