#include "sorting/SortingWorker.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "core/FilePath.h"
#include "store/Database.h"

#include <QThread>
#include <algorithm>
#include <climits>
#include <filesystem>
#include <utility>

namespace {
// While sorting writes entries, the window is told of them at most this often.
const int notice_interval_ms = 100;
// A missing watch folder is looked for this often until it can be watched.
const int watch_folder_look_ms = 1000;
// A pass whose records wait for the program database tries again this often.
const int pass_retry_ms = 500;
}  // namespace

SortingWorker::SortingWorker(const QStringList &watch_folders, bool run_once, const SorterPlugins *sorter_plugins,
                             const QDateTime &arrived_since)
    : run_once(run_once)
    , sorter_plugins(sorter_plugins)
    , arrived_since(arrived_since)
    , watch_folders(watch_folders)
{
    drain_timer.setSingleShot(true);
    drain_timer.setTimerType(Qt::PreciseTimer);  // a file is due to the millisecond, not later
    connect(&drain_timer, &QTimer::timeout, this, &SortingWorker::drain);
    watch_folder_timer.setInterval(watch_folder_look_ms);
    connect(&watch_folder_timer, &QTimer::timeout, this, &SortingWorker::look_for_missing_folders);
    pass_timer.setSingleShot(true);
    pass_timer.setInterval(pass_retry_ms);
    connect(&pass_timer, &QTimer::timeout, this, &SortingWorker::go_on_with_pass);
    connect(&remote_timer, &QTimer::timeout, this, &SortingWorker::look_at_remote_folders);
}

SortingWorker::~SortingWorker()
{
    if (observer)
        observer->stop();  // a run that never ended (its thread never ran): no callback outlives us
}

void SortingWorker::request_stop(bool interrupt)
{
    if (interrupt)
        interrupted = true;
    stop_requested = true;
    if (run_once) {
        // Ends on its own after its pass; quitting ends a pass that waits for the database now.
        if (interrupt)
            QMetaObject::invokeMethod(this, &SortingWorker::go_on_with_pass, Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { end_run({}, {}); }, Qt::QueuedConnection);
}

void SortingWorker::request_folders(const QStringList &folders)
{
    ++folder_changes;
    QMetaObject::invokeMethod(
        this, [this, folders] { take_folders(folders); }, Qt::QueuedConnection);
}

void SortingWorker::take_folders(const QStringList &folders)
{
    if (!ended && handler && !run_once) {
        run_guarded([this, &folders] {
            watch_folders = folders;
            if (!watch())
                return;
            handler->set_watch_folders(folders);
            start_remote_looks();
            watching = true;
            schedule();
            flush_notice();
        });
    }
    --folder_changes;
}

bool SortingWorker::ending() const
{
    return interrupted || (!run_once && stop_requested);
}

void SortingWorker::begin()
{
    if (ended)
        return;  // stopped before it began
    try {
        SortRunOptions options;
        options.run_continues = [this] { return !stop_requested; };
        options.pass_continues = [this] { return !interrupted; };
        handler = std::make_unique<EventHandler>(
            watch_folders, [this] { logs_changed(); }, sorter_plugins, Clock::steady(), options);
        try {
            Database::connection().give_up_waiting_when([this] { return ending(); });
        } catch (const DatabaseError &error) {
            // Each write tries to open it again, and waits while it can't.
            DiagnosticLog::error(QStringLiteral("Sorting can't open the program database yet: %1").arg(error.text()));
        }
        if (run_once) {
            // Asked to stop before it began, a one-shot run still makes its pass: the user asked
            // for that pass. Only quitting cuts it short.
            handler->begin_pass();
            go_on_with_pass();
            return;
        }
        if (!watch())
            return;
        // Started again as the program starts: what arrived while it was not running is new.
        if (arrived_since.isValid()) {
            for (const QString &folder : watch_folders) {
                if (!missing.contains(folder))
                    handler->buffer_arrivals(folder, arrived_since);
            }
        }
        start_remote_looks();
        watching = true;  // once the folders on network and FUSE file systems have been looked at
        schedule();
        flush_notice();
        show_database_wait();
    } catch (const std::exception &e) {
        fail(e);
    }
}

bool SortingWorker::watch()
{
    // Started before the watcher of the folders before stops, so that a folder that both watch
    // loses no notification; the one of both that arrives later finds the file buffered.
    const std::unique_ptr<FileSystemWatcher> before = std::exchange(observer, FileSystemWatcher::create());
    const Result<> started = start_watcher();
    if (before)
        before->stop();
    if (!started.ok()) {
        handler->report_error(started.error().text());
        end_run({}, started.error().text());
        return false;
    }
    // A folder that can't be watched now is looked for until it can be; the run ends only when
    // none can be watched.
    missing.clear();
    QStringList failures;
    for (const QString &folder : qAsConst(watch_folders)) {
        const Result<> added = add_folder(folder);
        if (!added.ok()) {
            failures << added.error().text();  // "Cannot watch folder {folder}: {reason}"
            missing << folder;
        }
    }
    if (missing.size() == watch_folders.size()) {
        for (const QString &failure : qAsConst(failures))
            handler->report_error(failure);
        end_run({}, failures.value(0));
        return false;
    }
    for (const QString &failure : qAsConst(failures))
        handler->report_error(failure + QStringLiteral("; it is watched as soon as it can be."));
    if (missing.isEmpty())
        watch_folder_timer.stop();
    else
        watch_folder_timer.start();
    return true;
}

// The pass, as far as it goes; while the records of its moves wait for the program database, the
// event loop runs, so that a request to end is taken at once.
void SortingWorker::go_on_with_pass()
{
    if (ended || !handler)
        return;
    bool over = false;
    run_guarded([this, &over] { over = handler->continue_pass(); });
    if (ended)
        return;
    if (over) {
        const EventHandler::Pass pass = handler->pass_result();  // the handler goes with the run
        end_run(pass, pass.failure);
        return;
    }
    pass_timer.start();
}

// The watch folders on network and FUSE file systems are looked at now, to know what lies there,
// and then every remote_scan_s.
void SortingWorker::start_remote_looks()
{
    const QStringList remote = handler->remote_folders();
    for (const QString &folder : remote) {
        if (remote_folders.contains(folder))
            continue;
        remote_folders << folder;
        DiagnosticLog::info(QStringLiteral("Watch folder %1 lies on a network or FUSE file system; it is looked at "
                                           "every %2 s for what other computers write there.")
                                .arg(folder)
                                .arg(Config::instance().remote_scan_s()));
    }
    if (remote.isEmpty()) {
        remote_timer.stop();
        return;
    }
    handler->look_at_remote_folders();
    if (!remote_timer.isActive())
        remote_timer.start(Config::instance().remote_scan_s() * 1000);
}

void SortingWorker::look_at_remote_folders()
{
    if (!handler)
        return;
    run_guarded([this] {
        handler->look_at_remote_folders();
        schedule();
        flush_notice();
    });
}

void SortingWorker::run_guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const DatabaseError &error) {
        DiagnosticLog::error(
            QStringLiteral("Sorting could not use the program database: %1. It goes on.").arg(error.text()));
        if (handler && !run_once) {
            handler->check_again_later();
            schedule();
        }
    } catch (const std::exception &error) {
        fail(error);
        return;
    }
    show_database_wait();
}

void SortingWorker::show_database_wait()
{
    const bool waiting = handler && handler->waiting_for_database();
    if (waiting == shown_waiting)
        return;
    shown_waiting = waiting;
    emit waiting_for_database(waiting);
}

// The watcher's callbacks run on its thread: each posts its notification to this worker's thread.
// The worker outlives the watcher, which is stopped before the handler goes.
Result<> SortingWorker::start_watcher()
{
    std::string reason;
    if (observer->start(
            [this](const FileSystemEvent &event) {
                QMetaObject::invokeMethod(
                    this, [this, event] { on_event(event); }, Qt::QueuedConnection);
            },
            [this] {
                QMetaObject::invokeMethod(
                    this, [this] { on_overflow(); }, Qt::QueuedConnection);
            },
            &reason))
        return {};
    return Error(FilePath::shown(FilePath::from_native(QByteArray::fromStdString(reason))));
}

Result<> SortingWorker::add_folder(const QString &folder)
{
    std::string reason;
    if (observer->add_folder(FilePath::to_native(folder).toStdString(), &reason)) {
        DiagnosticLog::debug(QStringLiteral("Watching folder: %1").arg(folder));
        return {};
    }
    return Error(FilePath::shown(FilePath::from_native(QByteArray::fromStdString(reason))));
}

void SortingWorker::on_event(const FileSystemEvent &event)
{
    if (!handler)
        return;  // posted before the run ended
    run_guarded([this, &event] {
        handler->on_any_event(event);
        if (!handler->lost_folders().isEmpty())
            follow_lost_folders();
        schedule();
        flush_notice();
    });
}

void SortingWorker::on_overflow()
{
    if (!handler)
        return;
    run_guarded([this] {
        handler->on_overflow();
        schedule();
        flush_notice();
    });
}

void SortingWorker::drain()
{
    armed_for_ms = 0;
    if (!handler)
        return;
    run_guarded([this] {
        handler->check_buffer();
        schedule();
        flush_notice();
    });
}

// Arms the drain for the earliest moment a buffered file is due; nothing buffered, no wake-up.
void SortingWorker::schedule()
{
    if (!handler || stop_requested)
        return;
    const qint64 due = handler->next_check_ms();
    if (due == armed_for_ms)
        return;
    armed_for_ms = due;
    if (due == 0) {
        drain_timer.stop();
        return;
    }
    drain_timer.start(int(std::clamp<qint64>(due - handler->now_ms(), 0, INT_MAX)));
}

// A watch folder was deleted or moved away (the watcher no longer watches it): the loss is
// reported, and the folder is watched again, and what lies in it sorted, as soon as a folder
// exists at its path again. The other folders are watched on meanwhile.
void SortingWorker::follow_lost_folders()
{
    for (const QString &folder : handler->take_lost_folders()) {
        missing << folder;
        handler->report_error(
            QStringLiteral("Watch folder %1 is gone; sorting goes on as soon as it exists again.").arg(folder));
    }
    watching = missing.size() < watch_folders.size();
    if (!watch_folder_timer.isActive())
        watch_folder_timer.start();
}

void SortingWorker::look_for_missing_folders()
{
    if (!handler)
        return;
    run_guarded([this] {
        for (const QString &folder : QStringList(missing)) {
            std::error_code failure;
            if (!std::filesystem::is_directory(FilePath::to_fs(folder), failure) || !add_folder(folder).ok())
                continue;
            missing.removeOne(folder);
            handler->report_info(QStringLiteral("Watch folder %1 exists again; watching it.").arg(folder));
            handler->buffer_folder_contents(folder);
            start_remote_looks();
        }
        if (missing.isEmpty())
            watch_folder_timer.stop();
        watching = missing.size() < watch_folders.size();
        schedule();
        flush_notice();
    });
}

// Stops the watcher (no notification is posted after it), drops the handler with what is still
// buffered, reports the end and ends the thread's event loop. Only the first call counts.
void SortingWorker::end_run(const EventHandler::Pass &pass, const QString &failure)
{
    if (ended)
        return;
    ended = true;
    if (observer) {
        observer->stop();
        DiagnosticLog::debug(QStringLiteral("Stopped watching the watch folders."));
    }
    watching = false;
    drain_timer.stop();
    watch_folder_timer.stop();
    pass_timer.stop();
    remote_timer.stop();
    if (handler) {
        handler->give_up_writing();
        unsorted_since = handler->unsorted_since();
    }
    handler.reset();
    flush_notice();
    show_database_wait();
    emit finished(pass, failure);
    thread()->quit();
}

void SortingWorker::fail(const std::exception &error)
{
    const QString reason = QString::fromUtf8(error.what());
    DiagnosticLog::error(QStringLiteral("Sorting ended after a failure: %1").arg(reason));
    end_run({}, reason);
}

void SortingWorker::logs_changed()
{
    if (since_notice.isValid() && since_notice.elapsed() < notice_interval_ms) {
        notice_pending = true;
        return;
    }
    notice_pending = false;
    since_notice.start();
    emit logs_updated();
}

// What a burst left unannounced, at its end.
void SortingWorker::flush_notice()
{
    if (!notice_pending)
        return;
    notice_pending = false;
    since_notice.start();
    emit logs_updated();
}
