/*
 * At start, reads every unfinished action intent, asks the action of its kind whether its move was
 * made, and records the answer. A move found made is logged and journaled as the run or the undo
 * would have done it, and its intent is finished. A move found not made only finishes its intent,
 * and a kept intent stays for the next start. A database error while recording one intent is
 * reported, and the loop goes on with the next.
 */
#include "sorting/MoveRepair.h"

#include "core/DiagnosticLog.h"
#include "sorting/Action.h"
#include "sorting/OutcomeText.h"
#include "sorting/SortPlanner.h"
#include "sorting/UndoRun.h"
#include "store/ActionIntent.h"
#include "store/ActionJournal.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/Transaction.h"

namespace MoveRepair {

namespace {

// The journal row of an intent's action, from `source` to `target`.
ActionJournal journal_row(const ActionIntent &intent, const Path &source, const Path &target)
{
    ActionJournal row;
    row.source = source;
    row.target = target;
    row.created_folder = intent.created_folder;
    row.action = intent.action;
    row.rule_id = intent.rule_id;
    return row;
}

// Logs and journals the move as the run or the undo would have, and ends its intent, together.
void record_made(const ActionIntent &intent)
{
    // An undo intent moves the file from the journaled target back to its source, so the row is
    // built with source and target swapped and keeps the id of the journal row being undone.
    if (intent.kind == ActionIntent::Kind::Undo) {
        ActionJournal move = journal_row(intent, intent.target, intent.source);
        move.id = intent.journal_id;
        UndoRun::record_move_back(move, intent.id, {});
        UndoRun::remove_created_folders(move);
        return;
    }
    OutcomeRecord outcome;
    outcome.action = intent.action;
    outcome.source = intent.source;
    outcome.target = intent.target;
    outcome.rule_id = intent.rule_id;
    const QString message = OutcomeText::line(outcome);
    DiagnosticLog::info(message);
    // The size and modification time for the journal row are read at the target, where the file
    // now lies.
    const SortPlanner::FileState moved = SortPlanner::state_of(intent.target);
    ActionJournal done = journal_row(intent, intent.source, intent.target);
    done.run_id = intent.run_id;
    done.size = moved.size;
    done.modified = moved.modified;
    // The log entry, the outcome record, the journal row and the end of the intent are committed
    // together. A failure leaves the intent unfinished, and the next start tries it again.
    Transaction transaction(Database::connection());
    // The outcome record points at its log entry by id, so the entry has to be created first.
    outcome.log_id = Log::create(QStringLiteral("File Sorting Activity"), message).id;
    OutcomeRecord::create(outcome);
    ActionJournal::record(done);
    ActionIntent::finish(intent.id);
    transaction.commit();
}

void repair(const ActionIntent &intent)
{
    const Action *action = Action::of(intent.action);
    // Without a known action, the intent is neither finished nor repaired, so it stays unfinished.
    if (!action) {
        DiagnosticLog::error(QStringLiteral("The interrupted action of %1 to %2 is of a kind this version does not "
                                            "know; it is left for a version that does.")
                                 .arg(intent.source.shown(), intent.target.shown()));
        return;
    }
    switch (action->repair(intent)) {
    case Action::Repaired::Made: record_made(intent); break;
    case Action::Repaired::NotMade: ActionIntent::finish(intent.id); break;
    case Action::Repaired::Kept: break;  // the intent stays for the next start
    }
}

}  // namespace

// The count includes every intent found, also those kept or whose repair could not be written.
int repair_interrupted_moves()
{
    const QVector<ActionIntent> intents = ActionIntent::unfinished();
    for (const ActionIntent &intent : intents) {
        try {
            repair(intent);
        } catch (const DatabaseError &error) {
            DiagnosticLog::error(QStringLiteral("The repair of the interrupted move of %1 to %2 can't be written: %3")
                                     .arg(intent.source.shown(), intent.target.shown(), error.text()));
        }
    }
    return intents.size();
}

}  // namespace MoveRepair
