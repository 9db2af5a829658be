#pragma once

#include "sorting/EventHandler.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class SorterPlugins;
class SortingThread;
class SortingWindow;
class UndoCommand;

// The run controls Toggle Sorting and Run Rules Now, with the worker of the current run and the
// watch folder it sorts, and the Sorting menu's Preview Rules, Undo Last Run and Watch Folders.
// They reach the window they serve through SortingWindow.
class SortingCommands : public QObject
{
    Q_OBJECT

public:
    // `sorter_plugins`, the plug-ins loaded at start, are told by each worker.
    SortingCommands(SortingWindow &window, const QString &watch_folder, const SorterPlugins *sorter_plugins,
                    QObject *parent = nullptr);
    // Stops a running undo and a running worker, and waits for them to end.
    ~SortingCommands() override;

    void toggle_sorting();
    void run_rules_now();
    void preview_rules();
    void undo_last_run();
    void watch_folders();

    // The current watch folder, copied into each new worker with the enabled further folders: a
    // run keeps the folders it started with until restart_sorting moves it to new ones.
    const QString &watch_folder() const { return desktop_path; }
    void set_watch_folder(const QString &folder) { desktop_path = folder; }
    // Continuous sorting of the watch folders: a continuous run goes on over them, else a new
    // worker starts (one still ending is waited for first). `arrived_since`, when valid: the files
    // that arrived after it are sorted as new.
    void restart_sorting(const QDateTime &arrived_since = QDateTime());
    // Continuous sorting that was on when the program last ended goes on: the files that arrived
    // in the watch folders since then (or, after a crash, since the time from which that run
    // covered them) count as new.
    void resume_sorting();
    // The program is ending: the undo and the worker finish the file they are moving and begin
    // nothing further; returns once both have ended, and keeps the time of this end for the next
    // start. Called again, it does nothing.
    void end_for_quit();
    // The worker last started, or none.
    const SortingThread *worker() const { return sorting_thread; }
    // From the start of a continuous run until the user asks it to stop or it ends on a failure.
    bool sorting_continuously() const;

private:
    void start_worker(bool run_once, const QDateTime &arrived_since = QDateTime());
    void follow_watch_folders();
    QStringList folders_to_sort(const QString &command);
    void begin_continuous(const QDateTime &arrived_since);
    void show_database_wait(bool waiting);
    void sorting_ended(const EventHandler::Pass &pass, const QString &failure);
    void show_sorting_state();
    // Tells, after `started`, how many files already lay in the folders of the run just started.
    void tell_files_already_there(const QString &started);
    // A status text of the run just started, naming its folders when it goes over several.
    QString run_status(const QString &text) const;

    SortingWindow &window;
    const SorterPlugins *const sorter_plugins;
    QString desktop_path;
    SortingThread *sorting_thread = nullptr;
    UndoCommand *const undo;
    bool ended = false;  // end_for_quit has run
};
