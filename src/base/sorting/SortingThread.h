#pragma once

#include "sorting/EventHandler.h"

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
    SortingThread(const QStringList &watch_folders, bool run_once = false,
                  const SorterPlugins *sorter_plugins = nullptr, QObject *parent = nullptr);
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
    // The watcher of a continuous run is watching the folders (those that exist): files arriving
    // now are sorted.
    bool watching() const;
    // Waits for the worker's thread to end; false when the time ran out first.
    bool wait(unsigned long ms = ULONG_MAX);

    const QStringList &watch_folders() const;
    const bool run_once;

signals:
    // The activity log changed.
    void logs_updated_signal();
    // The run has ended (isRunning() is false by now): what the pass of a one-shot run did, and
    // the failure that ended the run, empty when none did.
    void finished(const EventHandler::Pass &pass, const QString &failure);

private:
    QThread thread;
    SortingWorker *const worker;
    bool running = false;
};
