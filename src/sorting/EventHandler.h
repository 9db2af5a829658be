#pragma once

#include "store/SortingRule.h"

#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QVector>
#include <functional>

// Sorts the files lying directly in one watch folder by the enabled rules, writing every step to
// the diagnostic log and to the activity log. Made afresh for each run of the sorting worker and
// used only on the worker thread.
class EventHandler : public QObject
{
    Q_OBJECT

public:
    EventHandler(const QString &desktop_path, std::function<void()> logs_updated_signal, QObject *parent = nullptr);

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
    void report_info(const QString &message);
    void report_error(const QString &message);
    const QVector<SortingRule> &enabled_rules();
    const QRegularExpression &compiled(const QString &keyword);
    void move_by_rule(const SortingRule &rule, const QString &src_path, const QString &file_name);

    QVector<SortingRule> rules;
    bool rules_read = false;
    QHash<QString, QRegularExpression> expressions;
};
