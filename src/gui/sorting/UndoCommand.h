#pragma once

#include "sorting/UndoRun.h"

#include <QFutureWatcher>
#include <QObject>
#include <memory>

class SortingWindow;

// The Sorting menu's "Undo Last Run": moves the files of the latest run back, on the thread pool,
// after asking. Meanwhile the commands that move files are disabled; going, it stops the undo and
// waits for it.
class UndoCommand : public QObject
{
    Q_OBJECT

public:
    explicit UndoCommand(SortingWindow &window, QObject *parent = nullptr);
    ~UndoCommand() override;

    void undo_last_run();
    // The program is ending: the file being moved back is finished and nothing further; returns
    // once the undo has ended, without its summary.
    void stop_undo();

private:
    void undo_ended(int asked);

    SortingWindow &window;
    std::unique_ptr<UndoRun> undo;  // the undo that runs, if any
    QFutureWatcher<UndoRun::Summary> *undo_watcher = nullptr;
};
