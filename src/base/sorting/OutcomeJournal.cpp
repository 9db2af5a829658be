#include "sorting/OutcomeJournal.h"

#include "core/DiagnosticLog.h"
#include "store/ActionIntent.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/Transaction.h"

#include <algorithm>

OutcomeJournal::OutcomeJournal(qint64 run_id, std::function<void()> logs_updated_signal,
                               std::function<bool()> run_continues, std::function<void()> wait_again,
                               const Clock &clock)
    : run_id(run_id)
    , logs_updated_signal(std::move(logs_updated_signal))
    , run_continues(std::move(run_continues))
    , wait_again(std::move(wait_again))
    , clock(clock)
{ }

// After the actions made before this step.
void OutcomeJournal::queue_entry(const QString &message, const std::optional<OutcomeRecord> &record)
{
    outcomes.append(Unwritten{0, message, record, std::nullopt, DateTime::now(), clock.now_ms()});
}

void OutcomeJournal::queue_done(const QString &message, const OutcomeRecord &record, const ActionJournal &done,
                                qint64 intent_id)
{
    outcomes.append(Unwritten{intent_id, message, record, done, DateTime::now(), clock.now_ms()});
}

void OutcomeJournal::end_intent(qint64 intent_id)
{
    if (intent_id != 0)
        outcomes.append(Unwritten{intent_id, QString(), std::nullopt, std::nullopt, DateTime(), clock.now_ms()});
}

// An action made must be written: a lock on the program database is waited out for as long as
// the run goes on, and so are the entries of other steps, which keep their place after the
// actions before them. Intents of actions that did not happen are tried again with the next
// outcomes; should they never be written, the repair at the next start finds the file still in its
// place.
bool OutcomeJournal::write(bool retry)
{
    if (outcomes.isEmpty()) {
        write_failed = false;
        return true;
    }
    if (write_failed && !retry)
        return false;
    const bool any_entry = std::any_of(outcomes.cbegin(), outcomes.cend(),
                                       [](const Unwritten &outcome) { return !outcome.message.isEmpty(); });
    try {
        Transaction transaction(Database::connection());
        for (const Unwritten &outcome : qAsConst(outcomes)) {
            if (!outcome.message.isEmpty()) {
                const Log entry = Log::create(QStringLiteral("File Sorting Activity"), outcome.message, 0, outcome.at);
                if (outcome.record) {
                    OutcomeRecord record = *outcome.record;
                    record.log_id = entry.id;
                    OutcomeRecord::create(record);
                }
            }
            if (outcome.done)
                ActionJournal::record(*outcome.done);
            ActionIntent::finish(outcome.intent_id);
        }
        transaction.commit();
    } catch (const DatabaseError &error) {
        if (!any_entry)
            return true;  // only ends of intents: they go with the next write
        write_failure = error.text();
        if (!run_continues()) {
            give_up();
            return true;
        }
        if (!write_failed)
            report_waiting(error.text());
        write_failed = true;
        if (wait_again)
            wait_again();
        return false;
    }
    outcomes.clear();
    if (write_failed)
        DiagnosticLog::info(QStringLiteral("The activity log can be written again; what waited for it is written."));
    write_failed = false;
    if (any_entry && logs_updated_signal)
        logs_updated_signal();
    return true;
}

// Once per wait: each move that waits, or the wait itself when no move does.
void OutcomeJournal::report_waiting(const QString &failure)
{
    bool any_moved = false;
    for (const Unwritten &outcome : qAsConst(outcomes)) {
        if (!outcome.done)
            continue;
        any_moved = true;
        DiagnosticLog::error(
            QStringLiteral("The move of %1 to %2 can't be written to the activity log yet: %3. Trying again.")
                .arg(outcome.done->source.shown(), outcome.done->target.shown(), failure));
    }
    if (!any_moved)
        DiagnosticLog::error(QStringLiteral("The activity log can't be written yet: %1. Trying again.").arg(failure));
}

void OutcomeJournal::give_up()
{
    for (const Unwritten &outcome : qAsConst(outcomes)) {
        if (outcome.done)
            DiagnosticLog::error(QStringLiteral("The move of %1 to %2 is not in the activity log: sorting stopped "
                                                "while it could not be written: %3")
                                     .arg(outcome.done->source.shown(), outcome.done->target.shown(), write_failure));
    }
    outcomes.clear();  // the repair at the next start records the actions
    write_failed = false;
}
