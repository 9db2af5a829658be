#pragma once

#include "core/Path.h"
#include "store/ActionKind.h"

#include <QHash>
#include <QString>
#include <QVector>

// What an action made of one file, table "outcome": the typed form of the activity-log entry
// `log_id`, whose text is rendered from it (OutcomeText). The movement report and the tray's
// notices read these, never the text. An entry without a record (imported, or written by another
// program) has its text alone.
struct OutcomeRecord
{
    enum class Result {
        Done = 0,    // the file lies at `target`
        Undone = 1,  // an undo put the file from `source` back at `target`
        Failed = 2,  // the action was tried and failed: the file stays at `source`
        Left = 3,    // the action was not tried: the file stays at `source`, for `reason`
    };

    // Why a file stayed.
    enum class Reason {
        None = 0,
        ActionFailed = 1,         // Failed: the system's `error`
        RelativeDestination = 2,  // Failed: the rule's `destination` is not an absolute path
        DestinationNotMade = 3,   // Left: the rule's `destination` could not be made (`error`)
        OwnFolder = 4,            // Left: the file already lies in the rule's `destination`
    };

    qint64 log_id = 0;
    ActionKind action = ActionKind::Move;
    Result result = Result::Done;
    Reason reason = Reason::None;
    Path source;
    Path target;          // Done, Undone, Failed by ActionFailed: where the action puts the file
    QString destination;  // the rule's destination as written, for the reasons that name it
    qint64 rule_id = 0;   // the rule that decided; 0 for an undo or when not known
    QString error;

    // Stores the record of the entry `log_id`.
    static void create(const OutcomeRecord &record);
    // The records of these entries, by entry id.
    static QHash<qint64, OutcomeRecord> of_entries(const QVector<qint64> &log_ids);
};
