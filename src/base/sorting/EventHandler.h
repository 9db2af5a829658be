#pragma once

#include "FileSystemEvent.h"
#include "core/Clock.h"
#include "core/Path.h"
#include "sorting/ActionRunner.h"
#include "sorting/EventBuffer.h"
#include "sorting/OutcomeJournal.h"
#include "sorting/SettlingQueue.h"
#include "sorting/SortPass.h"
#include "sorting/SortPlanner.h"
#include "sorting/SortReporter.h"
#include "sorting/SortRunOptions.h"

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class SorterPlugins;

// Sorts the files lying directly in the watch folders by the enabled rules, writing every step to
// the diagnostic log and to the activity log. It receives the watcher's notifications and drains
// them, both on the thread that made it, the sorting worker, which calls the drain when
// next_check_ms() comes. Made afresh for each run of the worker.
//
// Its parts: the settling queue of continuous sorting (SettlingQueue), the sort pass (SortPass),
// the carrying out of the actions (ActionRunner), the journal of their outcomes (OutcomeJournal)
// and the reporter (SortReporter); the decisions are the planner's (SortPlanner).
//
// A file is never sorted while it may still be unfinished: a name of a partial download or a
// lock file, the empty placeholder of a download in progress, a file that another program holds
// open for writing, and, when watching, a file that has not been quiet for the settle time.
class EventHandler : public QObject
{
    Q_OBJECT

public:
    using Outcome = ActionRunner::Outcome;
    using Pass = SortPass::Summary;

    // The plug-ins, if given, are told of every file sorted. `watch_folders`: the current watch
    // folder first, then the further ones, in list order. `clock` times settling and retries.
    EventHandler(const QStringList &watch_folders, std::function<void()> logs_updated_signal,
                 const SorterPlugins *sorter_plugins = nullptr, const Clock &clock = Clock::steady(),
                 const SortRunOptions &options = SortRunOptions());
    // The current watch folder alone.
    EventHandler(const QString &desktop_path, std::function<void()> logs_updated_signal,
                 const SorterPlugins *sorter_plugins = nullptr, const Clock &clock = Clock::steady(),
                 const SortRunOptions &options = SortRunOptions())
        : EventHandler(QStringList{desktop_path}, std::move(logs_updated_signal), sorter_plugins, clock, options)
    { }

    // The watcher's entry points.
    void on_any_event(const FileSystemEvent &event);
    // Notifications were lost: every file lying in the watch folders is buffered again.
    void on_overflow() { queue.on_overflow(); }
    // Buffers every file lying in the folder as modified.
    void buffer_folder_contents(const QString &folder) { queue.buffer_folder_contents(folder); }
    // Buffers as created the files lying in the folder whose modification or change time is later
    // than `since`: those that arrived while nothing watched. Returns how many.
    int buffer_arrivals(const QString &folder, const QDateTime &since) { return queue.buffer_arrivals(folder, since); }
    // The watch folders on network and FUSE file systems, where notifications miss what other
    // computers write.
    QStringList remote_folders() { return queue.remote_folders(); }
    // Looks at those folders again and buffers what is new or changed since the last look (the
    // first look of a folder only takes note of what lies there).
    void look_at_remote_folders() { queue.look_at_remote_folders(); }
    // The drain: sorts the buffered created, moved and modified files once they are quiet. It
    // ends between two files when the run is asked to stop.
    void check_buffer();
    QVector<BufferedEvent> buffered() const { return queue.buffered(); }
    // A second before the earliest time at which a file still buffered last changed (its
    // modification or change time, whichever is later); invalid when none is. The files that a
    // run leaves buffered at its end are newer than that, for the next start to take up, whatever
    // the rounding of either clock.
    QDateTime unsorted_since() const { return queue.unsorted_since(); }
    // When (now_ms()) the drain has something to do next: a buffered file becomes quiet, or one
    // held back is to be looked at again. 0 when nothing is buffered.
    qint64 next_check_ms() const { return queue.next_check_ms(); }
    // The drain is to run again after recheck_ms, as after a failure it could not handle.
    void check_again_later() { queue.check_again_later(); }
    // The time of the handler's clock, the one of buffered events and next_check_ms().
    qint64 now_ms() const { return clock.now_ms(); }
    // The watch folders that were deleted or moved away, as they went; whoever watches takes them.
    const QStringList &lost_folders() const { return queue.lost_folders(); }
    QStringList take_lost_folders() { return queue.take_lost_folders(); }
    // The run goes on over other folders: what is buffered from the others is dropped, and the
    // actions made from now on belong to the same run.
    void set_watch_folders(const QStringList &watch_folders);
    const QStringList &watch_folders() const { return queue.watch_folders(); }

    // Sorts one file. A file whose size cannot be read (FileAccessError) and a program database
    // that fails before the move (DatabaseError) reach the caller; everything else is reported in
    // the logs. What the move writes afterwards waits, when the database can't take it, until it can.
    Outcome sort_file(const Path &src_path);
    // Stores a "File Sorting Activity" entry, then raises logs_updated_signal. While the program
    // database can't be written, the entry waits with the moves' records and goes with them.
    void create_log_entry(const QString &message) { reporter.create_log_entry(message); }
    // The sort pass (SortPass) over the watch folders. Stops between two files when the options'
    // pass_continues says no, or when the program database stays locked. Made in steps:
    // begin_pass lists the folders; continue_pass goes on until the pass is over (true) or the
    // records of its moves must wait for the program database (false: call it again later, and it
    // takes up where it stopped).
    void begin_pass() { pass.begin(watch_folders()); }
    bool continue_pass() { return pass.go_on(); }
    const Pass &pass_result() const { return pass.result(); }
    // The pass as far as it goes without waiting for the program database.
    Pass process_existing_files();

    // What the moves and reports wrote waits for the program database, which another program
    // holds or which fails.
    bool waiting_for_database() const { return journal.waiting(); }
    // The run ends with records still waiting: each move among them is named, the rest dropped
    // (the repair at the next start records the moves).
    void give_up_writing() { journal.give_up(); }

    // A diagnostic line at INFO or ERROR, then the same text as an activity-log entry.
    void report_info(const QString &message) { reporter.info(message); }
    void report_error(const QString &message) { reporter.error(message); }

    const std::function<void()> logs_updated_signal;
    const SorterPlugins *const sorter_plugins;  // none when null
    const int settle_ms;
    const int recheck_ms;
    // Identifies this run's moves in the journal, so that the run can be undone as one.
    const qint64 run_id;

private:
    void announce() const;

    const Clock &clock;
    SortPlanner planner;
    OutcomeJournal journal;
    SortReporter reporter;
    ActionRunner runner;
    SettlingQueue queue;
    SortPass pass;
};

Q_DECLARE_METATYPE(EventHandler::Pass)
