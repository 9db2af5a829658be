#pragma once

#include "sorting/EventHandler.h"
#include "FileSystemWatcher.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class SorterPlugins;

// One run of sorting on a thread of its own: continuous (the watcher feeds the event handler's
// buffer, drained every second) or one-shot (a single sort pass over the watch folder).
class SortingThread : public QThread
{
    Q_OBJECT

public:
    SortingThread(const QString &desktop_path, std::function<void()> logs_updated_signal, bool run_once = false,
                  const SorterPlugins *sorter_plugins = nullptr, QObject *parent = nullptr);
    ~SortingThread() override;

    // Asks the run to end after its current pause, or between two files of its drain; a one-shot
    // pass still runs to its end. Returns at once. Honoured also when called before the run has
    // begun.
    void stop();
    // As stop(), and a one-shot pass ends between two files too: the program is quitting.
    void interrupt();

    const QString desktop_path;
    const std::function<void()> logs_updated_signal;
    const bool run_once;
    const SorterPlugins *const sorter_plugins;    // handed to the event handler; none when null
    std::unique_ptr<FileSystemWatcher> observer;  // a continuous run's watcher, made by run()
    std::atomic<bool> running{false};

    bool stop_was_requested() const { return stop_requested; }
    // How the run went, written by the run and read once it has ended: the failure that ended
    // it (empty when none did) and what the pass of a one-shot run did.
    QString failure;
    EventHandler::Pass pass;

protected:
    void run() override;

private:
    bool watch(EventHandler &handler, QString *error);
    void follow_watch_folder(EventHandler &handler);

    std::atomic<bool> stop_requested{false};
    std::atomic<bool> interrupted{false};
    bool watch_folder_loss_reported = false;
};
