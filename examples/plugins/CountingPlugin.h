#pragma once

#include "plugins/PindlePlugin.h"

#include <QFile>
#include <QStringList>

// An example plug-in: it counts the files the program tells it of and the rules applied to them,
// and writes one line for each hook, fields separated by tabs, to the file named by the
// environment variable PINDLE_COUNTING_PLUGIN_FILE (appended to; nothing is written when the
// variable is not set):
//   on_file_detected      {count}  {file_path}
//   on_sort_rule_applied  {count}  {file_path}  {rule's destination}
class CountingPlugin : public PindlePlugin
{
public:
    // Throws when the file cannot be opened: the program then reports the plug-in as not loaded.
    CountingPlugin();

    // Called on the sorting worker's thread, one at a time. A failed write throws, and the
    // program reports it in its diagnostic log.
    void on_file_detected(const QString &file_path) override;
    void on_sort_rule_applied(const QString &file_path, const SortRule &rule) override;

private:
    void write_line(const QStringList &fields);

    int files_detected = 0;
    int rules_applied = 0;
    QFile output;
};
