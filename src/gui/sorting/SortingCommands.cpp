// The run controls of MainForm: Toggle Sorting and Run Rules Now.
#include "mainwindow/MainForm.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "mainwindow/MoveNotifier.h"
#include "sorting/SortingThread.h"
#include "sorting/WatchedFolders.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"

#include <QAction>
#include <QLabel>

namespace {
bool is_running(const SortingThread *worker)
{
    return worker && worker->isRunning();
}

// From its start until the user asks it to stop or it ends on a failure.
bool sorting_continuously(const SortingThread *worker)
{
    return is_running(worker) && !worker->run_once && !worker->stop_was_requested();
}
}  // namespace

void MainForm::toggle_sorting()
{
    if (is_running(sorting_thread)) {
        Config::instance().set_continuous_sorting(false);
        sorting_thread->stop();
        statusLabel->setText(QStringLiteral("Sorting stopped"));
        DiagnosticLog::debug(QStringLiteral("Sorting Stopped"));
    } else {
        Config::instance().set_continuous_sorting(true);
        start_worker(false);
        statusLabel->setText(run_status(QStringLiteral("Sorting started")));
        DiagnosticLog::debug(QStringLiteral("Sorting Started"));
    }
    show_sorting_state();
}

void MainForm::run_rules_now()
{
    if (is_running(sorting_thread)) {
        MessageBox::warning(this, QStringLiteral("Sorting in Progress"),
                            QStringLiteral("Sorting is currently active. Please wait for it to complete or stop it "
                                           "before running rules manually."));
        return;
    }
    start_worker(true);
    statusLabel->setText(run_status(QStringLiteral("Running rules once")));
    DiagnosticLog::debug(QStringLiteral("Rules running once"));
    show_sorting_state();
}

// Called only when the held worker has ended, so a running worker is never dropped.
void MainForm::start_worker(bool run_once)
{
    // The current watch folder and the enabled further ones; should the list be unreadable, the
    // run goes over the current folder alone, as it always could, and the user is told why.
    QStringList folders{desktop_path};
    run_command(this, run_once ? QStringLiteral("Run Rules Now") : QStringLiteral("Toggle Sorting"),
                [&] { folders = WatchedFolders::with_further(desktop_path); });
    delete sorting_thread;
    sorting_thread = new SortingThread(folders, run_once, sorter_plugins);
    if (!run_once)
        move_notifier->begin(folders);
    connect(sorting_thread, &SortingThread::logs_updated_signal, this, &MainForm::logs_updated_signal);
    // The worker is the receiver: deleting it drops an end it reported that was not yet handled,
    // so a replaced run never speaks for the one after it.
    connect(sorting_thread, &SortingThread::finished, sorting_thread,
            [this](const EventHandler::Pass &pass, const QString &failure) { sorting_ended(pass, failure); });
    sorting_thread->start();
}

// A run that ends says how it went, so the status never claims a run that is over: the failure
// that ended it, or what the pass of a one-shot run did. A continuous run that the user stopped
// keeps "Sorting stopped".
void MainForm::sorting_ended(const EventHandler::Pass &pass, const QString &failure)
{
    if (!failure.isEmpty()) {
        statusLabel->setText(QStringLiteral("Sorting ended: %1").arg(failure));
    } else if (sorting_thread->run_once) {
        QString status = QStringLiteral("Rules ran once: %1 moved, %2 left in place").arg(pass.moved).arg(pass.left);
        if (!pass.stopped.isEmpty())
            status += QStringLiteral("; the pass stopped: %1").arg(pass.stopped);
        statusLabel->setText(status);
    }
    show_sorting_state();
}

void MainForm::show_sorting_state()
{
    const bool on = sorting_continuously(sorting_thread);
    actions.toggle_sorting->setChecked(on);
    const QString &name = Config::instance().program_name;
    trayIcon->setToolTip(
        on ? QStringLiteral("%1: sorting %2").arg(name, WatchedFolders::named(sorting_thread->watch_folders()))
           : QStringLiteral("%1: not sorting").arg(name));
}

QString MainForm::run_status(const QString &text) const
{
    const QStringList folders = sorting_thread->watch_folders();
    return folders.size() > 1 ? text + QStringLiteral(": ") + WatchedFolders::named(folders) : text;
}
