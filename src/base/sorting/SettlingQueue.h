#pragma once

#include "FileSystemEvent.h"
#include "core/Clock.h"
#include "core/Path.h"
#include "sorting/EventBuffer.h"
#include "sorting/SortRunOptions.h"
#include "sorting/UnfinishedFiles.h"

#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class ActionRunner;
class OutcomeJournal;
class SortPlanner;

// Continuous sorting's queue: the files that the watcher reported lying directly in the watch
// folders wait in the event buffer until they have been quiet for the settle time (on a network
// or FUSE file system, for the longer quiet time), while another program writes them or an editor
// has them open, and after a failure that may pass until their retry is due; then the drain has
// them sorted.
class SettlingQueue
{
public:
    SettlingQueue(const QStringList &watch_folders, const SortRunOptions &options,
                  std::function<void()> logs_updated_signal, const Clock &clock, SortPlanner &planner,
                  ActionRunner &runner, OutcomeJournal &journal);

    // Watches these folders from now on; what is buffered from another folder is dropped.
    void set_watch_folders(const QStringList &watch_folders);
    const QStringList &watch_folders() const { return folders; }

    void on_event(const FileSystemEvent &event);
    void on_overflow();
    void buffer_folder_contents(const QString &folder);
    int buffer_arrivals(const QString &folder, const QDateTime &since);
    QStringList remote_folders();
    void look_at_remote_folders();
    // The drain; ends between two files when the run is asked to stop.
    void check_buffer();

    QVector<BufferedEvent> buffered() const { return buffer.entries(); }
    QDateTime unsorted_since() const;
    qint64 next_check_ms() const { return next_check; }
    void check_again_later() { check_at(clock.now_ms() + recheck_ms); }
    // The watch folders that were deleted or moved away since the last call, as they went.
    QStringList take_lost_folders();
    const QStringList &lost_folders() const { return lost; }

    const int settle_ms;
    // A file held back (another program writes it, an editor has it open) or whose sorting failed
    // for a reason that is not the destination's is looked at again after this long; so is the
    // program database, while what waits for it can't be written.
    static constexpr int recheck_ms = 1000;

private:
    // What the drain knows of a buffered file between drains.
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

    // Whether the file was buffered.
    bool record(const Path &path, const QString &event_type);
    bool drain_one(const BufferedEvent &event, qint64 now);
    void retry_later(Waiting &state, qint64 now);
    void check_at(qint64 due_ms);
    void drop(const Path &path);
    static void report_once(Waiting &waiting, const QString &message, void (*write)(const QString &));

    const SortRunOptions options;
    const std::function<void()> logs_updated_signal;
    const Clock &clock;
    SortPlanner &planner;
    ActionRunner &runner;
    OutcomeJournal &journal;
    const UnfinishedFiles unfinished;
    QStringList folders;
    QVector<Path> watch_paths;  // the folders, as the watcher writes the paths below them
    QStringList lost;
    EventBuffer buffer;
    QHash<Path, Waiting> waiting;
    qint64 next_check = 0;
    // What the last look at each network or FUSE watch folder found: path -> (size, time).
    QHash<Path, QHash<Path, QPair<qint64, qint64>>> remote_looks;
};
