#pragma once

#include "FileSystemWatcher.h"
#include "core/Result.h"
#include "sorting/EventHandler.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class SorterPlugins;

// One run of sorting, on the thread it has been moved to, which runs its event loop: continuous
// (one watcher for all watch folders, whose notifications arrive as queued calls, and a timer
// wakes the drain when the earliest buffered file is due) or one-shot (a single sort pass over the
// watch folders, which goes back to the event loop while it waits for the program database).
// Between those it sleeps: no polling, but for a look every remote_scan_s at watch folders on
// network and FUSE file systems, whose notifications miss what other computers write.
class SortingWorker : public QObject
{
    Q_OBJECT

public:
    // `watch_folders`: each once. `arrived_since`, when valid: a continuous run also sorts the files
    // that arrived in the watch folders after that time (the program's last end), as if they had
    // been seen arriving.
    SortingWorker(const QStringList &watch_folders, bool run_once, const SorterPlugins *sorter_plugins,
                  const QDateTime &arrived_since = QDateTime());
    ~SortingWorker() override;

    // On the worker's thread: builds the event handler, then watches or makes the pass.
    void begin();
    // Any thread, returns at once: a drain in progress ends between two files, and the run ends
    // once the worker's thread takes the request; with `interrupt` a pass ends between two files
    // too (the program is quitting), without it the pass is made in full.
    void request_stop(bool interrupt);
    // Any thread, returns at once: a continuous run goes on over these folders (each once), the
    // same run, so that Undo Last Run covers all of it. The worker takes them up between two
    // files, once the move it may be making (a long copy to another volume) is over.
    void request_folders(const QStringList &watch_folders);

    const bool run_once;
    const SorterPlugins *const sorter_plugins;  // handed to the event handler; none when null
    const QDateTime arrived_since;
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> watching{false};  // the watcher runs on the watch folders that exist
    // Changes of the watch folders asked for and not yet taken up: until they are, the worker
    // watches folders other than those asked for.
    std::atomic<int> folder_changes{0};
    // Once the run has ended (its thread is over): EventHandler::unsorted_since at its end.
    QDateTime unsorted_since;

signals:
    // The activity log changed; raised at most every notice_interval_ms while entries keep coming,
    // and once more when they stop.
    void logs_updated();
    // The run has ended: what its pass did (one-shot) and the failure that ended it, if any.
    void finished(const EventHandler::Pass &pass, const QString &failure);
    // What the run wrote waits for the program database (true), or no longer does (false).
    void waiting_for_database(bool waiting);

private:
    // Watches the watch folders with a watcher of its own; false when none can be watched, which
    // ends the run.
    bool watch();
    void take_folders(const QStringList &folders);
    Result<> start_watcher();
    Result<> add_folder(const QString &folder);
    void on_event(const FileSystemEvent &event);
    void on_overflow();
    void drain();
    void go_on_with_pass();
    void look_at_remote_folders();
    void start_remote_looks();
    void schedule();
    void follow_lost_folders();
    void look_for_missing_folders();
    // Runs one call into the worker: a failing program database is reported and the run goes on;
    // any other failure ends it. Then the window hears of a change of the wait for the database.
    void run_guarded(const std::function<void()> &work);
    // Whether a statement waiting for another program's lock gives up: the run is ending.
    bool ending() const;
    void show_database_wait();
    void end_run(const EventHandler::Pass &pass, const QString &failure);
    void fail(const std::exception &error);
    void logs_changed();
    void flush_notice();

    std::atomic<bool> interrupted{false};
    QStringList watch_folders;  // worker thread only
    std::unique_ptr<EventHandler> handler;
    std::unique_ptr<FileSystemWatcher> observer;
    bool ended = false;
    // Children, so that they move to the worker's thread with it.
    QTimer drain_timer{this};         // single shot, armed for the earliest moment a buffered file is due
    qint64 armed_for_ms = 0;          // what drain_timer is armed for, 0 when idle
    QStringList missing;              // watch folders not watched now: gone, or not there at the start
    QTimer watch_folder_timer{this};  // looks for the missing watch folders, only while there are any
    QTimer pass_timer{this};          // takes up a pass that waits for the program database
    QTimer remote_timer{this};        // looks at the watch folders on network and FUSE file systems
    QStringList remote_folders;       // those folders, each told once
    QElapsedTimer since_notice;
    bool notice_pending = false;
    bool shown_waiting = false;  // what waiting_for_database last said
};
