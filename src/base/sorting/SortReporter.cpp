/*
 * Writes each message to the diagnostic log at a level that fits its kind, then queues it in the
 * outcome journal and writes the journal at once; outcome messages carry their record too.
 */
#include "sorting/SortReporter.h"

#include "core/DiagnosticLog.h"
#include "sorting/OutcomeJournal.h"
#include "sorting/OutcomeText.h"

SortReporter::SortReporter(OutcomeJournal &journal)
    : journal(journal)
{ }

void SortReporter::create_log_entry(const QString &message)
{
    journal.queue_entry(message);
    journal.write();
}

void SortReporter::info(const QString &message)
{
    DiagnosticLog::info(message);
    create_log_entry(message);
}

void SortReporter::error(const QString &message)
{
    DiagnosticLog::error(message);
    create_log_entry(message);
}

void SortReporter::outcome(const OutcomeRecord &outcome, QString *reported)
{
    const QString message = OutcomeText::line(outcome);
    // When the text equals the one last kept for this file, it goes only to the debug log and no
    // journal entry is made.
    if (reported && *reported == message) {
        DiagnosticLog::debug(message);
        return;
    }
    // A file that already lies where its rule would put it is no failure.
    if (outcome.result == OutcomeRecord::Result::Left && outcome.reason == OutcomeRecord::Reason::OwnFolder)
        DiagnosticLog::info(message);
    else
        DiagnosticLog::error(message);
    journal.queue_entry(message, outcome);
    journal.write();
    if (reported)
        *reported = message;
}
