// The Sorting menu's "Preview Rules" command of MainForm.
#include "mainwindow/MainForm.h"

#include "sorting/PreviewWindow.h"
#include "sorting/SortingThread.h"
#include "sorting/WatchedFolders.h"
#include "ui/RunCommand.h"

// Each use opens a new, modeless preview of the watch folders. Its Run Rules Now is the
// main window's command; once the pass it started has ended, the preview shows what is left.
void MainForm::preview_rules()
{
    QStringList folders;
    if (!run_command(this, QStringLiteral("Preview Rules"),
                     [&] { folders = WatchedFolders::with_further(desktop_path); }))
        return;
    auto *window = new PreviewWindow(folders, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &PreviewWindow::run_rules_now, this, [this, window] {
        const SortingThread *before = sorting_thread;
        run_rules_now();
        if (sorting_thread != before)
            connect(sorting_thread, &SortingThread::finished, window, &PreviewWindow::refresh);
    });
    previewWindow = window;
    window->show();
}
