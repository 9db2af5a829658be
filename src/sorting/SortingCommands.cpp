// The run controls of MainForm: Toggle Sorting and Run Rules Now.
#include "app/MainForm.h"

#include "app/DiagnosticLog.h"
#include "sorting/SortingThread.h"
#include "ui/MessageBox.h"

#include <QLabel>

namespace {
bool is_running(const SortingThread *worker)
{
    return worker && worker->isRunning();
}

// Called only when the held worker has ended, so a running worker is never dropped.
void start_new_worker(MainForm *form, bool run_once)
{
    // This deletes the previous worker, which has already ended, so its destructor's stop and wait
    // return at once. Deleting a null pointer on the first start does nothing.
    delete form->sorting_thread;
    // The callback runs on the worker's thread and emits the form's signal from there.
    form->sorting_thread = new SortingThread(
        form->desktop_path, [form] { emit form->logs_updated_signal(); }, run_once, form->sorter_plugins);
    form->sorting_thread->start();
}
}  // namespace

void MainForm::toggle_sorting()
{
    if (is_running(sorting_thread)) {
        // Only the flags are cleared here. The worker's loop notices them after its current pause
        // of up to half a second, and then stops its watcher.
        sorting_thread->stop();
        statusLabel->setText(QStringLiteral("Sorting stopped"));
        DiagnosticLog::debug(QStringLiteral("Sorting Stopped"));
        return;
    }
    start_new_worker(this, false);
    statusLabel->setText(QStringLiteral("Sorting started"));
    DiagnosticLog::debug(QStringLiteral("Sorting Started"));
}

void MainForm::run_rules_now()
{
    if (is_running(sorting_thread)) {
        MessageBox::warning(this, QStringLiteral("Sorting in Progress"),
                            QStringLiteral("Sorting is currently active. Please wait for it to complete or stop it "
                                           "before running rules manually."));
        return;
    }
    start_new_worker(this, true);
    statusLabel->setText(QStringLiteral("Running rules once"));
    DiagnosticLog::debug(QStringLiteral("Rules running once"));
}

void MainForm::stop_sorting_and_wait()
{
    if (!sorting_thread)
        return;
    sorting_thread->stop();
    // Blocks until run() has returned, so the watcher has been stopped before the caller goes on.
    sorting_thread->wait();
}
