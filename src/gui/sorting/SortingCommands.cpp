#include "sorting/SortingCommands.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "sorting/PreviewWindow.h"
#include "sorting/SortingThread.h"
#include "sorting/SortingWindow.h"
#include "sorting/UndoCommand.h"
#include "sorting/WatchFoldersDialog.h"
#include "sorting/WatchedFolders.h"
#include "ui/MessageBox.h"
#include "ui/RunCommand.h"

#include <QFutureWatcher>
#include <QtConcurrent>

namespace {
bool is_running(const SortingThread *worker)
{
    return worker && worker->isRunning();
}
}  // namespace

SortingCommands::SortingCommands(SortingWindow &window, const QString &watch_folder,
                                 const SorterPlugins *sorter_plugins, QObject *parent)
    : QObject(parent)
    , window(window)
    , sorter_plugins(sorter_plugins)
    , desktop_path(watch_folder)
    , undo(new UndoCommand(window, this))
{
    setObjectName(QStringLiteral("sorting"));
}

SortingCommands::~SortingCommands()
{
    delete undo;
    delete sorting_thread;  // stops a running worker and waits for it to end
}

bool SortingCommands::sorting_continuously() const
{
    return is_running(sorting_thread) && !sorting_thread->run_once && !sorting_thread->stop_was_requested();
}

void SortingCommands::toggle_sorting()
{
    if (is_running(sorting_thread)) {
        Config::instance().set_continuous_sorting(false);
        sorting_thread->stop();
        window.show_status(QStringLiteral("Sorting stopped"));
        DiagnosticLog::debug(QStringLiteral("Sorting Stopped"));
        show_sorting_state();
    } else {
        begin_continuous(QDateTime());
        const QString started = run_status(QStringLiteral("Sorting started"));
        window.show_status(started);
        tell_files_already_there(started);
    }
}

// A continuous run takes only the files that arrive, so the status tells of those that were
// there before and how they are sorted. They are counted off the GUI thread, since a share can
// be slow to list; a count that comes after the run was stopped or replaced is dropped with it.
void SortingCommands::tell_files_already_there(const QString &started)
{
    auto *counting = new QFutureWatcher<int>(sorting_thread);
    connect(counting, &QFutureWatcher<int>::finished, this, [this, counting, started] {
        counting->deleteLater();
        const int count = counting->result();
        if (count == 0 || !sorting_continuously())
            return;
        window.show_status(
            count == 1
                ? QStringLiteral("%1; 1 file was already here; Run Rules Now sorts it").arg(started)
                : QStringLiteral("%1; %2 files were already here; Run Rules Now sorts them").arg(started).arg(count));
    });
    counting->setFuture(QtConcurrent::run(
        [folders = sorting_thread->watch_folders()] { return WatchedFolders::files_lying_in(folders); }));
}

void SortingCommands::resume_sorting()
{
    const Config &config = Config::instance();
    // The end of the last run when it was recorded; after a crash, the time from which that run
    // covered the folders: what arrived since may not have been sorted.
    const QDateTime ended = config.last_end();
    begin_continuous(ended.isValid() ? ended : config.continuous_since());
    window.show_status(run_status(QStringLiteral("Sorting started")));
}

// A continuous run that the user, or the last run's end, switched on. It covers the watch
// folders from now, or from the time whose arrivals it takes up. Until the program ends normally
// no end is recorded, so that after a crash the next start takes up everything since then.
void SortingCommands::begin_continuous(const QDateTime &arrived_since)
{
    Config::instance().set_continuous_since(arrived_since.isValid() ? arrived_since : QDateTime::currentDateTimeUtc());
    Config::instance().set_last_end(QDateTime());
    restart_sorting(arrived_since);
}

void SortingCommands::end_for_quit()
{
    if (ended)
        return;
    ended = true;
    undo->stop_undo();
    QDateTime end = QDateTime::currentDateTimeUtc();
    if (sorting_thread) {
        sorting_thread->interrupt();
        sorting_thread->wait();
        // The files it left buffered are taken up again at the next start.
        const QDateTime unsorted = sorting_thread->unsorted_since();
        if (unsorted.isValid() && unsorted < end)
            end = unsorted;
    }
    Config::instance().set_last_end(end);
}

void SortingCommands::run_rules_now()
{
    if (is_running(sorting_thread)) {
        MessageBox::warning(window.widget(), QStringLiteral("Sorting in Progress"),
                            QStringLiteral("Sorting is currently active. Please wait for it to complete or stop it "
                                           "before running rules manually."));
        return;
    }
    start_worker(true);
    window.show_status(run_status(QStringLiteral("Running rules once")));
    DiagnosticLog::debug(QStringLiteral("Rules running once"));
    show_sorting_state();
}

// Each use opens a new, modeless preview of the watch folders. Its Run Rules Now is the window's
// command; once the pass it started has ended, the preview shows what is left.
void SortingCommands::preview_rules()
{
    QStringList folders;
    if (!run_command(window.widget(), QStringLiteral("Preview Rules"),
                     [&] { folders = WatchedFolders::with_further(desktop_path); }))
        return;
    auto *preview = new PreviewWindow(folders, window.widget());
    preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview, &PreviewWindow::run_rules_now, this, [this, preview] {
        const SortingThread *before = sorting_thread;
        run_rules_now();
        if (sorting_thread != before)
            connect(sorting_thread, &SortingThread::finished, preview, &PreviewWindow::refresh);
    });
    preview->show();
}

void SortingCommands::undo_last_run()
{
    if (is_running(sorting_thread)) {
        MessageBox::warning(window.widget(), QStringLiteral("Sorting in Progress"),
                            QStringLiteral("Sorting is currently active. Please stop it before undoing the last run."));
        return;
    }
    undo->undo_last_run();
}

void SortingCommands::watch_folders()
{
    run_command(window.widget(), QStringLiteral("Watch Folders"), [this] {
        WatchFoldersDialog dialog(desktop_path, window.widget());
        dialog.setWindowModality(Qt::WindowModal);
        // Continuous sorting moves to the new list at once, as Toggle Sorting twice would.
        connect(&dialog, &WatchFoldersDialog::folders_changed, this, [this] {
            if (sorting_continuously())
                restart_sorting();
        });
        dialog.exec();
    });
}

void SortingCommands::restart_sorting(const QDateTime &arrived_since)
{
    if (sorting_continuously()) {
        follow_watch_folders();
        return;
    }
    if (is_running(sorting_thread)) {
        sorting_thread->stop();
        sorting_thread->wait();
        DiagnosticLog::debug(QStringLiteral("Sorting Stopped"));
    }
    Config::instance().set_continuous_sorting(true);
    start_worker(false, arrived_since);
    DiagnosticLog::debug(QStringLiteral("Sorting Started"));
    show_sorting_state();
}

// The run goes on over the watch folders as they are now: one run from Toggle Sorting on to off,
// so that Undo Last Run brings back all of it. Returns at once, even while the worker copies a
// large file to another volume; it takes up the folders once that move is over.
void SortingCommands::follow_watch_folders()
{
    sorting_thread->change_watch_folders(folders_to_sort(QStringLiteral("Toggle Sorting")));
    window.continuous_sorting_started(sorting_thread->watch_folders());
    show_sorting_state();
}

// The current watch folder and the enabled further ones; should the list be unreadable, the run
// goes over the current folder alone, as it always could, and the user is told why.
QStringList SortingCommands::folders_to_sort(const QString &command)
{
    QStringList folders{desktop_path};
    run_command(window.widget(), command, [&] { folders = WatchedFolders::with_further(desktop_path); });
    return folders;
}

// Called only when the held worker has ended (or was waited for), so a running worker is never
// dropped.
void SortingCommands::start_worker(bool run_once, const QDateTime &arrived_since)
{
    const QStringList folders =
        folders_to_sort(run_once ? QStringLiteral("Run Rules Now") : QStringLiteral("Toggle Sorting"));
    delete sorting_thread;
    sorting_thread = new SortingThread(folders, run_once, sorter_plugins, nullptr, arrived_since);
    if (!run_once)
        window.continuous_sorting_started(folders);
    // Queued to this thread; a notification of a replaced run still refreshes the Log tab.
    connect(sorting_thread, &SortingThread::logs_updated_signal, this, [this] { window.logs_updated(); });
    // The worker is the receiver: deleting it drops an end it reported that was not yet handled,
    // so a replaced run never speaks for the one after it.
    connect(sorting_thread, &SortingThread::finished, sorting_thread,
            [this](const EventHandler::Pass &pass, const QString &failure) { sorting_ended(pass, failure); });
    connect(sorting_thread, &SortingThread::waiting_for_database, sorting_thread,
            [this](bool waiting) { show_database_wait(waiting); });
    sorting_thread->start();
}

// A run that ends says how it went, so the status never claims a run that is over: the failure
// that ended it, or what the pass of a one-shot run did. A continuous run that the user stopped
// keeps "Sorting stopped".
void SortingCommands::sorting_ended(const EventHandler::Pass &pass, const QString &failure)
{
    if (!failure.isEmpty()) {
        window.show_status(QStringLiteral("Sorting ended: %1").arg(failure));
    } else if (sorting_thread->run_once) {
        QString status = QStringLiteral("Rules ran once: %1 moved, %2 left in place").arg(pass.moved).arg(pass.left);
        if (!pass.stopped.isEmpty())
            status += QStringLiteral("; the pass stopped: %1").arg(pass.stopped);
        window.show_status(status);
    }
    show_sorting_state();
}

// While the run's records wait for another program's hold on the database, the status says so;
// after, it shows the run again. A run the user asked to stop keeps "Sorting stopped".
void SortingCommands::show_database_wait(bool waiting)
{
    if (sorting_thread->stop_was_requested())
        return;
    const QString run =
        sorting_thread->run_once ? QStringLiteral("Running rules once") : QStringLiteral("Sorting started");
    window.show_status(waiting ? run + QStringLiteral(": waiting for the program database") : run_status(run));
}

void SortingCommands::show_sorting_state()
{
    const bool on = sorting_continuously();
    window.show_sorting_state(on, on ? WatchedFolders::named(sorting_thread->watch_folders()) : QString());
}

QString SortingCommands::run_status(const QString &text) const
{
    const QStringList folders = sorting_thread->watch_folders();
    return folders.size() > 1 ? text + QStringLiteral(": ") + WatchedFolders::named(folders) : text;
}
