#pragma once

#include "core/Clock.h"
#include "store/ActionJournal.h"
#include "store/DateTime.h"
#include "store/OutcomeRecord.h"

#include <QString>
#include <QVector>
#include <functional>
#include <optional>

// Writes what a run's actions made, and the activity-log entries of its other steps, to the
// program database in the order it happened: an action carried out (its entry, its outcome
// record, its journal row and the end of its intent, together), the end of the intent of an
// action that did not happen, or an entry of another step. What can't be written waits, in order,
// and goes with the next write.
class OutcomeJournal
{
public:
    // `run_continues`: false gives up waiting for the program database. `wait_again`: called when
    // a write fails, so that the run tries again later.
    OutcomeJournal(qint64 run_id, std::function<void()> logs_updated_signal, std::function<bool()> run_continues,
                   std::function<void()> wait_again, const Clock &clock);

    // An activity-log entry, with the record it was rendered from for a file's outcome.
    void queue_entry(const QString &message, const std::optional<OutcomeRecord> &record = std::nullopt);
    // An action carried out: its entry and record, its journal row, and the end of its intent.
    void queue_done(const QString &message, const OutcomeRecord &record, const ActionJournal &done, qint64 intent_id);
    // The action of this intent did not happen, or won't: the intent ends with the next write.
    void end_intent(qint64 intent_id);

    // Writes what waits in one transaction; false when it has to wait on. Once a write has failed,
    // only an explicit `retry` tries again, so that a locked database costs no wait for a lock
    // per report.
    bool write(bool retry = false);
    bool waiting() const { return write_failed; }
    bool has_queued() const { return !outcomes.isEmpty(); }
    // Since when (the clock's milliseconds) the oldest entry waits; only while one does.
    qint64 oldest_queued_ms() const { return outcomes.first().queued_ms; }
    // The run ends with entries still waiting: each action among them is named, the rest dropped
    // (the repair at the next start records the actions).
    void give_up();

    // Identifies this run's actions in the journal, so that the run can be undone as one.
    const qint64 run_id;

private:
    struct Unwritten
    {
        qint64 intent_id = 0;
        QString message;                      // empty for an intent's end alone
        std::optional<OutcomeRecord> record;  // what the message was rendered from
        std::optional<ActionJournal> done;    // the journal row of an action carried out
        DateTime at;
        qint64 queued_ms = 0;
    };

    void report_waiting(const QString &failure);

    const std::function<void()> logs_updated_signal;
    const std::function<bool()> run_continues;
    const std::function<void()> wait_again;
    const Clock &clock;
    QVector<Unwritten> outcomes;  // in the order they happened
    bool write_failed = false;    // the last write failed: they wait for a retry
    QString write_failure;        // why
};
