#pragma once

#include "sorting/EventBuffer.h"
#include "sorting/UnfinishedFiles.h"
#include "sorting/watcher/FileSystemEvent.h"
#include "store/SortingRule.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QTimer>
#include <QVector>
#include <atomic>
#include <functional>
#include <optional>

// Sorts the files lying directly in one watch folder by the enabled rules, writing every step to
// the diagnostic log and to the activity log. It receives the watcher's notifications on the
// watcher's thread into its event buffer and drains the buffer every second on the thread that
// made it, the sorting worker. Made afresh for each run of the worker.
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
    };

    // What a sort pass did: the files it moved and those it left where they lie, or, when it
    // could not list the watch folder, why.
    struct Pass
    {
        int moved = 0;
        int left = 0;
        QString failure;
    };

    // Starts the drain timer on the current thread; reads the settle time and the names of
    // unfinished files from the settings.
    EventHandler(const QString &desktop_path, std::function<void()> logs_updated_signal, QObject *parent = nullptr);

    // The watcher's entry points, called on its thread.
    void on_any_event(const FileSystemEvent &event);
    // Notifications were lost: every file lying in the watch folder is buffered again.
    void on_overflow();
    // Buffers every file lying in the watch folder as modified.
    void buffer_folder_contents();
    // The drain: sorts the buffered created, moved and modified files once they are quiet.
    void check_buffer();
    QVector<BufferedEvent> buffered() const;

    // Sorts one file. A file whose size cannot be read (FileAccessError) and a failing program
    // database (DatabaseError) reach the caller; everything else is reported in the logs.
    Outcome sort_file(const QString &src_path);
    // Stores a "File Sorting Activity" entry, then raises logs_updated_signal.
    void create_log_entry(const QString &message);
    // Sorts every file lying directly in the watch folder, in the order the folder lists them.
    Pass process_existing_files();

    // A diagnostic line at INFO or ERROR, then the same text as an activity-log entry.
    void report_info(const QString &message);
    void report_error(const QString &message);

    const QString desktop_path;
    const std::function<void()> logs_updated_signal;
    const int settle_ms;
    // Asked while the record of a finished move can't be written: false gives up retrying.
    std::function<bool()> run_continues = [] { return true; };
    // Set by the watcher's thread when the watch folder itself is deleted or moved away.
    std::atomic<bool> watch_folder_lost{false};

private:
    enum class HoldBack { None, Gone, NotRegular, Unfinished, Placeholder, Busy };

    struct FileState
    {
        bool exists = false;   // something lies at the path, a dangling link included
        bool regular = false;  // a regular file, or a link to one
        qint64 size = 0;
        qint64 modified = 0;
    };

    // What the drain knows of a buffered file between drains (worker thread only).
    struct Waiting
    {
        bool seen = false;
        qint64 size = 0;
        qint64 modified = 0;
        qint64 changed_ms = 0;  // when the drain last saw the size or time change
        QString reported;       // the last line written for it, so a retry repeats none
    };

    void record(const QString &path, const QString &event_type);
    void drain_one(const BufferedEvent &event, qint64 now);
    void drop(const QString &path);
    void report_once(Waiting &waiting, const QString &message, void (*write)(const QString &));
    static FileState state_of(const QString &path);
    HoldBack hold_back(const QString &path, const FileState &file, bool ask_writers) const;
    QString hold_back_text(HoldBack reason, const QString &path) const;
    const QVector<SortingRule> &enabled_rules();
    const QRegularExpression &compiled(const QString &keyword);
    Outcome move_by_rule(const SortingRule &rule, const QString &src_path, const QString &file_name);
    bool is_watch_folder(const QString &destination);
    void record_move(const QString &src_path, const QString &destination_path);

    const UnfinishedFiles unfinished;
    QVector<SortingRule> rules;
    std::optional<int> rules_version;  // the data version the rules were read at
    QHash<QString, QRegularExpression> expressions;
    QHash<QString, bool> destinations;  // destination -> is the watch folder (see is_watch_folder)
    QHash<QString, Waiting> waiting;

    QTimer timer;
    mutable QMutex buffer_lock;  // guards buffer, held only for its map operations
    EventBuffer buffer;
};
