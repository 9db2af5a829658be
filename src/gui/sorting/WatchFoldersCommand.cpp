// The Sorting menu's "Watch Folders..." command of MainForm.
#include "mainwindow/MainForm.h"

#include "core/DiagnosticLog.h"
#include "sorting/SortingThread.h"
#include "sorting/WatchFoldersDialog.h"
#include "ui/RunCommand.h"

#include <QAction>

void MainForm::watch_folders()
{
    run_command(this, QStringLiteral("Watch Folders"), [this] {
        WatchFoldersDialog dialog(desktop_path, this);
        dialog.setWindowModality(Qt::WindowModal);
        // Continuous sorting moves to the new list at once, as Toggle Sorting twice would.
        connect(&dialog, &WatchFoldersDialog::folders_changed, this, [this] {
            if (!actions.toggle_sorting->isChecked())
                return;
            sorting_thread->stop();
            sorting_thread->wait();
            DiagnosticLog::debug(QStringLiteral("Sorting Stopped"));
            start_worker(false);
            DiagnosticLog::debug(QStringLiteral("Sorting Started"));
            show_sorting_state();
        });
        dialog.exec();
    });
}
