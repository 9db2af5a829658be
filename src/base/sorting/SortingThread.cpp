#include "sorting/SortingThread.h"

#include "core/DiagnosticLog.h"
#include "core/FilePath.h"
#include "sorting/EventHandler.h"

#include <QAbstractEventDispatcher>
#include <QFileInfo>
#include <memory>

SortingThread::SortingThread(const QString &desktop_path, std::function<void()> logs_updated_signal, bool run_once,
                             const SorterPlugins *sorter_plugins, QObject *parent)
    : QThread(parent)
    , desktop_path(desktop_path)
    , logs_updated_signal(std::move(logs_updated_signal))
    , run_once(run_once)
    , sorter_plugins(sorter_plugins)
{ }

SortingThread::~SortingThread()
{
    interrupt();
    wait();
}

void SortingThread::stop()
{
    stop_requested = true;
    running = false;
}

void SortingThread::interrupt()
{
    interrupted = true;
    stop();
}

void SortingThread::run()
{
    // Declared first so that it outlives the watcher, whose thread calls into it until stopped.
    std::unique_ptr<EventHandler> event_handler;
    try {
        event_handler = std::make_unique<EventHandler>(desktop_path, logs_updated_signal, sorter_plugins);
        event_handler->run_continues = [this] { return !stop_requested; };
        event_handler->pass_continues = [this] { return !interrupted; };
        bool watching = true;
        if (!run_once) {
            observer = FileSystemWatcher::create();
            QString error;
            watching = watch(*event_handler, &error);
            if (!watching) {
                failure = error;  // "Cannot watch folder {folder}: {reason}"
                event_handler->report_error(error);
            }
        }
        if (watching) {
            // A stop() that came before this point ends a continuous run here (it is checked after
            // the flag is set). A one-shot run still makes its pass in full, as it does when the
            // stop comes during its pause: the user asked for that pass.
            running = true;
            if (stop_requested && !run_once)
                running = false;
        }
        while (running) {
            QThread::msleep(500);
            if (run_once) {
                pass = event_handler->process_existing_files();
                failure = pass.failure;
                running = false;
            } else {
                // Runs the drain timer when it is due, here on this thread; at most once per call.
                QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
                if (event_handler->watch_folder_lost)
                    follow_watch_folder(*event_handler);
            }
        }
    } catch (const std::exception &e) {
        const QString reason = QString::fromUtf8(e.what());
        DiagnosticLog::error(QStringLiteral("Sorting ended after a failure: %1").arg(reason));
        if (failure.isEmpty())  // the first failure is the one that ended the run
            failure = reason;
        running = false;
    }
    if (observer)
        observer->stop();
}

bool SortingThread::watch(EventHandler &handler, QString *error)
{
    EventHandler *target = &handler;
    std::string reason;
    if (observer->start(
            FilePath::to_native(desktop_path).toStdString(),
            [target](const FileSystemEvent &event) { target->on_any_event(event); },
            [target] { target->on_overflow(); }, &reason))
        return true;
    *error = FilePath::shown(FilePath::from_native(QByteArray::fromStdString(reason)));
    return false;
}

// The watch folder was deleted or moved away: the loss is reported once, and the folder is
// watched again, and what lies in it sorted, as soon as a folder exists at its path again.
void SortingThread::follow_watch_folder(EventHandler &handler)
{
    if (!watch_folder_loss_reported) {
        observer->stop();
        handler.report_error(
            QStringLiteral("Watch folder %1 is gone; sorting goes on as soon as it exists again.").arg(desktop_path));
        watch_folder_loss_reported = true;
    }
    if (!QFileInfo(desktop_path).isDir())
        return;
    handler.watch_folder_lost = false;
    QString error;
    if (!watch(handler, &error)) {
        handler.watch_folder_lost = true;
        return;
    }
    watch_folder_loss_reported = false;
    handler.report_info(QStringLiteral("Watch folder %1 exists again; watching it.").arg(desktop_path));
    handler.buffer_folder_contents();
}
