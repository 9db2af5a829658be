#pragma once

#include "FileSystemEvent.h"
#include "core/Clock.h"
#include "core/Path.h"
#include "sorting/EventBuffer.h"
#include "sorting/SortPlanner.h"
#include "sorting/UnfinishedFiles.h"
#include "store/ActionIntent.h"
#include "store/DateTime.h"
#include "store/OutcomeRecord.h"

#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

class Action;
class SorterPlugins;

// Sorts the files lying directly in the watch folders by the enabled rules, writing every step to
// the diagnostic log and to the activity log. It receives the watcher's notifications into its
// event buffer and drains the buffer, both on the thread that made it, the sorting worker, which
// calls the drain when next_check_ms() comes. Made afresh for each run of the worker.
//
// A file is never sorted while it may still be unfinished: a name of a partial download or a
// lock file, the empty placeholder of a download in progress, a file that another program holds
// open for writing, and, when watching, a file that has not been quiet for the settle time.
class EventHandler : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Moved,  // moved into the destination of its rule
        Done,   // left where it is for a reason that the next attempt would meet again
        Busy,   // another program is writing the file: try again later
        Retry,  // its destination failed in a way the user may mend (no space, read-only, no access)
    };

    // What a sort pass did: the files it moved and those it left where they lie, or, when it
    // could not list the watch folder, why. A pass that had to stop before its end says why.
    struct Pass
    {
        int moved = 0;
        int left = 0;
        QString failure;
        QString stopped;
    };

    // Reads the settle time and the names of unfinished files from the settings. The plug-ins, if
    // given, are told of every file sorted. `watch_folders`: the current watch folder first, then
    // the further ones, in list order. `clock` times settling and retries.
    EventHandler(const QStringList &watch_folders, std::function<void()> logs_updated_signal,
                 const SorterPlugins *sorter_plugins = nullptr, const Clock &clock = Clock::steady());
    // The current watch folder alone.
    EventHandler(const QString &desktop_path, std::function<void()> logs_updated_signal,
                 const SorterPlugins *sorter_plugins = nullptr, const Clock &clock = Clock::steady())
        : EventHandler(QStringList{desktop_path}, std::move(logs_updated_signal), sorter_plugins, clock)
    { }

    // The watcher's entry points.
    void on_any_event(const FileSystemEvent &event);
    // Notifications were lost: every file lying in the watch folders is buffered again.
    void on_overflow();
    // Buffers every file lying in the folder as modified.
    void buffer_folder_contents(const QString &folder);
    // Buffers as created the files lying in the folder whose modification or change time is later
    // than `since`: those that arrived while nothing watched. Returns how many.
    int buffer_arrivals(const QString &folder, const QDateTime &since);
    // The watch folders on network and FUSE file systems, where notifications miss what other
    // computers write.
    QStringList remote_folders();
    // Looks at those folders again and buffers what is new or changed since the last look (the
    // first look of a folder only takes note of what lies there).
    void look_at_remote_folders();
    // The drain: sorts the buffered created, moved and modified files once they are quiet. It
    // ends between two files when the run is asked to stop.
    void check_buffer();
    QVector<BufferedEvent> buffered() const;
    // A second before the earliest time at which a file still buffered last changed (its
    // modification or change time, whichever is later); invalid when none is. The files that a
    // run leaves buffered at its end are newer than that, for the next start to take up, whatever
    // the rounding of either clock.
    QDateTime unsorted_since() const;
    // When (now_ms()) the drain has something to do next: a buffered file becomes quiet, or one
    // held back is to be looked at again. 0 when nothing is buffered.
    qint64 next_check_ms() const { return next_check; }
    // The drain is to run again after recheck_ms, as after a failure it could not handle.
    void check_again_later() { check_at(now_ms() + recheck_ms); }
    // The time of the handler's clock, the one of buffered events and next_check_ms().
    qint64 now_ms() const { return clock.now_ms(); }

    // Sorts one file. A file whose size cannot be read (FileAccessError) and a program database
    // that fails before the move (DatabaseError) reach the caller; everything else is reported in
    // the logs. What the move writes afterwards waits, when the database can't take it, until it can.
    Outcome sort_file(const Path &src_path);
    // Stores a "File Sorting Activity" entry, then raises logs_updated_signal. While the program
    // database can't be written, the entry waits with the moves' records and goes with them.
    void create_log_entry(const QString &message);
    // Sorts every file lying directly in the watch folders, folder after folder in list order and
    // in the order each folder lists them, a batch of files at a time. A folder that can't be
    // listed is reported and the others are sorted; the pass fails only when none can be. Stops
    // between two files when pass_continues says no, or when the program database stays locked.
    // Made in steps: begin_pass lists the folders; continue_pass goes on until the pass is over
    // (true) or the records of its moves must wait for the program database (false: call it again
    // later, and it takes up where it stopped).
    void begin_pass();
    bool continue_pass();
    const Pass &pass_result() const { return pass; }
    // The pass as far as it goes without waiting for the program database.
    Pass process_existing_files();

    // What the moves and reports wrote waits for the program database, which another program
    // holds or which fails.
    bool waiting_for_database() const { return write_failed; }
    // The run ends with records still waiting: each move among them is named, the rest dropped
    // (the repair at the next start records the moves).
    void give_up_writing();

    // A diagnostic line at INFO or ERROR, then the same text as an activity-log entry.
    void report_info(const QString &message);
    void report_error(const QString &message);

    const QStringList watch_folders;
    const std::function<void()> logs_updated_signal;
    const SorterPlugins *const sorter_plugins;  // none when null
    const int settle_ms;
    // Asked between two files of a drain, and when the records of finished moves can't be
    // written: false ends the drain, and gives up waiting to write them.
    std::function<bool()> run_continues = [] { return true; };
    // Asked between two files of a sort pass: false ends it there (the program is quitting).
    std::function<bool()> pass_continues = [] { return true; };
    // When a watched file whose move failed in a way that may pass is tried again: after the
    // first failure, the second, and every later one.
    std::array<qint64, 3> retry_delays_ms{30000, 60000, 300000};
    // A file held back (another program writes it, an editor has it open) or whose sorting failed
    // for a reason that is not the destination's is looked at again after this long; so is the
    // program database, while what waits for it can't be written.
    const int recheck_ms = 1000;
    // Identifies this run's moves in the journal, so that the run can be undone as one.
    const qint64 run_id;
    // The watch folders that were deleted or moved away, as they went; whoever watches takes them.
    QStringList lost_folders;

private:
    // What the drain knows of a buffered file between drains (worker thread only).
    struct Waiting
    {
        bool seen = false;
        qint64 size = 0;
        qint64 modified = 0;
        qint64 changed_ms = 0;  // when the drain last saw the size or time change
        QString reported;       // the last line written for it, so a retry repeats none
        int failed_tries = 0;   // moves that failed in a way that may pass
        qint64 failed_ms = 0;   // when the last of them failed
        qint64 retry_ms = 0;    // when to try again after it
    };

    // A file whose decision is made and whose intent is journaled before it is moved. The intent
    // id goes back to 0 once the move's outcome, or the end of an intent whose move did not
    // happen, is queued for writing.
    struct Planned
    {
        Path src_path;
        qint64 size = 0;
        SortDecision decision;
        qint64 intent_id = 0;
        FileFacts facts;
    };

    // What waits to be written in one transaction, in the order it happened: a move made (its
    // entry, its journal row and the end of its intent), the end of the intent of a move that did
    // not happen, or an activity-log entry of another step.
    struct Unwritten
    {
        qint64 intent_id = 0;
        bool moved = false;
        Path src_path;
        Path destination_path;
        Path created_folder;
        QString message;  // the entry's text ("Successfully moved ..."); empty for an intent's end alone
        std::optional<OutcomeRecord> record;  // what the entry's text was rendered from, for a file's outcome
        qint64 size = 0;                      // the target's, right after the move
        qint64 modified = 0;
        DateTime at;
        qint64 queued_ms = 0;
    };

    // The pass between its steps.
    struct PassState
    {
        QVector<Path> files;
        int next = 0;
        bool over = true;
    };

    // Whether the file was buffered.
    bool record(const Path &path, const QString &event_type);
    bool drain_one(const BufferedEvent &event, qint64 now);
    void retry_later(Waiting &state, qint64 now);
    void check_at(qint64 due_ms);
    void drop(const Path &path);
    void report_once(Waiting &waiting, const QString &message, void (*write)(const QString &));
    // sort_file, for a buffered file: a failure line already written for it (kept in `reported`)
    // is not written again, nor, when it is tried `again` after such a failure, its "File
    // Sorted" entry.
    Outcome sort(const Path &src_path, QString *reported, bool again);
    Planned plan(const Path &src_path, const SortPlanner::FileState &state);
    Path created_folder_for(const SortDecision &decision) const;
    void record_examined(QVector<Planned> &files, bool again);
    Outcome carry_out(Planned &file, QString *reported);
    bool plan_again(Planned &file);
    bool stop_pass(const Path &src_path, const std::exception &failure);
    bool pass_stops();
    void report_outcome(const OutcomeRecord &outcome, QString *reported);
    OutcomeRecord outcome_of(const Planned &file, OutcomeRecord::Result result, OutcomeRecord::Reason reason) const;
    static const Action *action_of(const Planned &file);
    ActionIntent begin_intent(const Planned &file) const;
    void queue_entry(const QString &message, const std::optional<OutcomeRecord> &record);
    void remove_leftovers_once(const QString &destination);
    void record_move(Planned &file, const Path &destination_path);
    void end_intent(Planned &file);
    void sort_batch(QVector<Planned> &batch);
    void end_pass();
    // Writes what waits; false when it has to wait on. Once a write has failed, only an explicit
    // `retry` tries again, so that a locked database costs no wait for a lock per report.
    bool write_outcomes(bool retry = false);
    void report_waiting(const QString &failure);

    const Clock &clock;
    const QVector<Path> watch_paths;  // watch_folders, as the watcher writes the paths below them
    const UnfinishedFiles unfinished;
    SortPlanner planner;
    QSet<QString> cleaned_destinations;    // leftovers of interrupted moves removed this run
    QHash<QString, Path> created_folders;  // destination -> the outermost folder this run made for it
    QHash<Path, Waiting> waiting;
    QVector<Unwritten> outcomes;  // in the order they happened
    bool write_failed = false;    // the last write of outcomes failed: they wait for a retry
    QString write_failure;        // why
    EventBuffer buffer;
    qint64 next_check = 0;
    Pass pass;
    PassState pass_state;
    // What the last look at each network or FUSE watch folder found: path -> (size, time).
    QHash<Path, QHash<Path, QPair<qint64, qint64>>> remote_looks;
};

Q_DECLARE_METATYPE(EventHandler::Pass)
