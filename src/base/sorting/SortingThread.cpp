#include "sorting/SortingThread.h"

#include "sorting/SortingWorker.h"

namespace {
// The current watch folder may be one of the further folders too (chosen later with Set Default
// Folder): it is watched and passed over once.
QStringList distinct(QStringList folders)
{
    folders.removeDuplicates();
    return folders;
}
}  // namespace

SortingThread::SortingThread(const QStringList &watch_folders, bool run_once, const SorterPlugins *sorter_plugins,
                             QObject *parent, const QDateTime &arrived_since)
    : QObject(parent)
    , run_once(run_once)
    , folders(distinct(watch_folders))
    , worker(new SortingWorker(folders, run_once, sorter_plugins, arrived_since))
{
    qRegisterMetaType<EventHandler::Pass>();
    worker->moveToThread(&thread);
    connect(worker, &SortingWorker::logs_updated, this, &SortingThread::logs_updated_signal);
    connect(worker, &SortingWorker::waiting_for_database, this, &SortingThread::waiting_for_database);
    // Reported once the thread is over, so a receiver never sees a run that ended as running.
    connect(worker, &SortingWorker::finished, this, [this](const EventHandler::Pass &pass, const QString &failure) {
        thread.wait();
        running = false;
        emit finished(pass, failure);
    });
}

SortingThread::~SortingThread()
{
    interrupt();
    thread.wait();
    delete worker;  // its thread has ended
}

void SortingThread::start()
{
    running = true;
    thread.start();
    QMetaObject::invokeMethod(worker, &SortingWorker::begin, Qt::QueuedConnection);
}

bool SortingThread::isRunning() const
{
    return running;
}

void SortingThread::stop()
{
    worker->request_stop(false);
}

void SortingThread::interrupt()
{
    worker->request_stop(true);
}

bool SortingThread::stop_was_requested() const
{
    return worker->stop_requested;
}

bool SortingThread::watching() const
{
    return worker->watching && worker->folder_changes == 0;
}

const QStringList &SortingThread::watch_folders() const
{
    return folders;
}

void SortingThread::change_watch_folders(const QStringList &watch_folders)
{
    folders = distinct(watch_folders);
    worker->request_folders(folders);
}

QDateTime SortingThread::unsorted_since() const
{
    return worker->unsorted_since;
}

bool SortingThread::wait(unsigned long ms)
{
    return thread.wait(ms);
}
