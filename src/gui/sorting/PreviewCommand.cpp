// The Sorting menu's "Preview Rules" command of MainForm.
#include "mainwindow/MainForm.h"

#include "sorting/PreviewWindow.h"
#include "sorting/SortingThread.h"

// Each use opens a new, modeless preview of the current watch folder. Its Run Rules Now is the
// main window's command; once the pass it started has ended, the preview shows what is left.
void MainForm::preview_rules()
{
    auto *window = new PreviewWindow(desktop_path, this);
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
