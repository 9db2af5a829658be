#pragma once

#include "sorting/EventBuffer.h"
#include "sorting/watcher/FileSystemEvent.h"
#include "store/SortingRule.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QTimer>
#include <QVector>
#include <functional>

// Sorts the files lying directly in one watch folder by the enabled rules, writing every step to
// the diagnostic log and to the activity log. It receives the watcher's notifications on the
// watcher's thread into its event buffer and drains the buffer every second on the thread that
// made it, the sorting worker. Made afresh for each run of the worker.
class EventHandler : public QObject
{
    Q_OBJECT

public:
    // Starts the drain timer on the current thread.
    EventHandler(const QString &desktop_path, std::function<void()> logs_updated_signal, QObject *parent = nullptr);

    // The watcher's entry points, called on its thread.
    void on_any_event(const FileSystemEvent &event);
    // Notifications were lost: every file lying in the watch folder is buffered again.
    void on_overflow();
    // The drain: sorts the buffered created, moved and modified files.
    void check_buffer();
    // The buffered (path, type) pairs, in order.
    QVector<QPair<QString, QString>> buffered() const;

    // Sorts one file. A file whose size cannot be read (FileAccessError) and a failing program
    // database (DatabaseError) reach the caller; everything else is reported in the logs.
    void sort_file(const QString &src_path);
    // Stores a "File Sorting Activity" entry, then raises logs_updated_signal.
    void create_log_entry(const QString &message);
    // Sorts every file lying directly in the watch folder, in the order the folder lists them.
    void process_existing_files();

    const QString desktop_path;
    const std::function<void()> logs_updated_signal;

private:
    void record(const QString &path, const QString &event_type);
    void report_info(const QString &message);
    void report_error(const QString &message);
    const QVector<SortingRule> &enabled_rules();
    const QRegularExpression &compiled(const QString &keyword);
    void move_by_rule(const SortingRule &rule, const QString &src_path, const QString &file_name);

    QVector<SortingRule> rules;
    bool rules_read = false;
    QHash<QString, QRegularExpression> expressions;

    QTimer timer;
    mutable QMutex buffer_lock;  // guards buffer, held only for its map operations
    EventBuffer buffer;
};
