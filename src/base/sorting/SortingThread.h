#pragma once

#include "sorting/EventHandler.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <climits>

class SorterPlugins;
class SortingWorker;

// One run of sorting, held by the window: a worker on a thread of its own with its own event
// loop, continuous (until stopped) or one-shot (a single sort pass over the watch folders). Made
// for one run; its signals reach the window queued.
class SortingThread : public QObject
{
    Q_OBJECT

public:
    // `watch_folders`: the current watch folder first, then the enabled further ones, in list order.
    // `arrived_since`, when valid: a continuous run also sorts the files that arrived after that
    // time (while the program was not running).
    SortingThread(const QStringList &watch_folders, bool run_once = false,
                  const SorterPlugins *sorter_plugins = nullptr, QObject *parent = nullptr,
                  const QDateTime &arrived_since = QDateTime());
    // Interrupts the run and waits for it to end.
    ~SortingThread() override;

    void start();
    // From start() until the end of the run is reported on this object's thread (finished), so
    // that the window never takes a run for over before it has heard how it ended.
    bool isRunning() const;
    // Asks the run to end, between two files of a drain; a one-shot pass still runs to its end.
    // Returns at once. Honoured also when called before the run has begun.
    void stop();
    // As stop(), and a one-shot pass ends between two files too: the program is quitting.
    void interrupt();
    bool stop_was_requested() const;
    // The watcher of a continuous run is watching the folders asked for last (those that exist):
    // files arriving now are sorted.
    bool watching() const;
    // Waits for the worker's thread to end; false when the time ran out first.
    bool wait(unsigned long ms = ULONG_MAX);

    // The folders asked for last: those of the start, or of the last change.
    const QStringList &watch_folders() const;
    // Returns at once: a continuous run goes on over these folders, the same run, once the file it
    // may be moving is moved.
    void change_watch_folders(const QStringList &watch_folders);
    // Once the run has ended: a moment before the earliest change of a file it left buffered,
    // unsorted; invalid when it left none.
    QDateTime unsorted_since() const;
    const bool run_once;

signals:
    // The activity log changed.
    void logs_updated_signal();
    // The run has ended (isRunning() is false by now): what the pass of a one-shot run did, and
    // the failure that ended the run, empty when none did.
    void finished(const EventHandler::Pass &pass, const QString &failure);
    // What the run wrote waits for the program database, which another program holds (true), or
    // no longer does (false).
    void waiting_for_database(bool waiting);

private:
    QStringList folders;
    QThread thread;
    SortingWorker *const worker;
    bool running = false;
};
