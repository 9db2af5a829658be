#pragma once

#include "store/OutcomeRecord.h"

#include <QString>

class OutcomeJournal;

// Reports each step of the sorting: a line of the diagnostic log and, for the steps the user is
// shown, the same text as an activity-log entry; a file's outcome is written with the record its
// text is rendered from.
class SortReporter
{
public:
    explicit SortReporter(OutcomeJournal &journal);

    // A "File Sorting Activity" entry. While the program database can't be written, the entry
    // waits with the actions' records and goes with them.
    void create_log_entry(const QString &message);
    // A diagnostic line at INFO or ERROR, then the same text as an activity-log entry.
    void info(const QString &message);
    void error(const QString &message);
    // What an action made of a file, unless the same was written for this file before (kept in
    // `reported`, when given).
    void outcome(const OutcomeRecord &outcome, QString *reported);

private:
    OutcomeJournal &journal;
};
