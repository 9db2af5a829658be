#pragma once

#include "FileSystemWatcher.h"
#include "core/Result.h"
#include "sorting/EventHandler.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <memory>

class SorterPlugins;

// One run of sorting, on the thread it has been moved to, which runs its event loop: continuous
// (one watcher for all watch folders, whose notifications arrive as queued calls, and a timer
// wakes the drain when the earliest buffered file is due) or one-shot (a single sort pass over the
// watch folders). Between those it sleeps: no polling.
class SortingWorker : public QObject
{
    Q_OBJECT

public:
    SortingWorker(const QStringList &watch_folders, bool run_once, const SorterPlugins *sorter_plugins);
    ~SortingWorker() override;

    // On the worker's thread: builds the event handler, then watches or makes the pass.
    void begin();
    // Any thread, returns at once: a drain in progress ends between two files, and the run ends
    // once the worker's thread takes the request; with `interrupt` a pass ends between two files
    // too (the program is quitting), without it the pass is made in full.
    void request_stop(bool interrupt);

    const QStringList watch_folders;
    const bool run_once;
    const SorterPlugins *const sorter_plugins;  // handed to the event handler; none when null
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> watching{false};  // the watcher runs on the watch folders that exist

signals:
    // The activity log changed; raised at most every notice_interval_ms while entries keep coming,
    // and once more when they stop.
    void logs_updated();
    // The run has ended: what its pass did (one-shot) and the failure that ended it, if any.
    void finished(const EventHandler::Pass &pass, const QString &failure);

private:
    Result<> start_watcher();
    Result<> add_folder(const QString &folder);
    void on_event(const FileSystemEvent &event);
    void on_overflow();
    void drain();
    void schedule();
    void follow_lost_folders();
    void look_for_missing_folders();
    void end_run(const EventHandler::Pass &pass, const QString &failure);
    void fail(const std::exception &error);
    void logs_changed();
    void flush_notice();

    std::atomic<bool> interrupted{false};
    std::unique_ptr<EventHandler> handler;
    std::unique_ptr<FileSystemWatcher> observer;
    bool ended = false;
    // Children, so that they move to the worker's thread with it.
    QTimer drain_timer{this};         // single shot, armed for the earliest moment a buffered file is due
    qint64 armed_for_ms = 0;          // what drain_timer is armed for, 0 when idle
    QStringList missing;              // watch folders not watched now: gone, or not there at the start
    QTimer watch_folder_timer{this};  // looks for the missing watch folders, only while there are any
    QElapsedTimer since_notice;
    bool notice_pending = false;
};
