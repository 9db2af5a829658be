#include "sorting/SortingThread.h"

#include "app/DiagnosticLog.h"
#include "sorting/EventHandler.h"

#include <QAbstractEventDispatcher>
#include <memory>

SortingThread::SortingThread(const QString &desktop_path, std::function<void()> logs_updated_signal, bool run_once,
                             QObject *parent)
    : QThread(parent), desktop_path(desktop_path), logs_updated_signal(std::move(logs_updated_signal)),
      run_once(run_once)
{
}

SortingThread::~SortingThread()
{
    stop();
    wait();
}

void SortingThread::stop()
{
    stop_requested = true;
    running = false;
}

void SortingThread::run()
{
    // Declared first so that it outlives the watcher, whose thread calls into it until stopped.
    std::unique_ptr<EventHandler> event_handler;
    try {
        event_handler = std::make_unique<EventHandler>(desktop_path, logs_updated_signal);
        bool watching = true;
        if (!run_once) {
            observer = FileSystemWatcher::create();
            EventHandler *handler = event_handler.get();
            std::string error;
            watching = observer->start(
                desktop_path.toStdString(), [handler](const FileSystemEvent &event) { handler->on_any_event(event); },
                [handler] { handler->on_overflow(); }, &error);
            if (!watching) {
                // "Cannot watch folder {folder}: {reason}"
                const QString message = QString::fromStdString(error);
                DiagnosticLog::error(message);
                event_handler->create_log_entry(message);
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
                event_handler->process_existing_files();
                running = false;
            } else {
                // Runs the drain timer when it is due, here on this thread; at most once per call.
                QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
            }
        }
    } catch (const std::exception &e) {
        DiagnosticLog::error(QStringLiteral("Sorting ended after a failure: %1").arg(QString::fromUtf8(e.what())));
        running = false;
    }
    if (observer)
        observer->stop();
}
