#pragma once

#include "core/Path.h"
#include "store/ActionKind.h"

#include <QString>
#include <QVector>

struct ActionJournal;

// An action that has begun and whose outcome is not yet written, table "moveintent": written
// before a file is touched and removed in the same transaction as the action's outcome, so that
// an action cut off by a crash or a power loss is found, and finished or undone, at the next start.
struct ActionIntent
{
    enum class Kind {
        Sort = 0,  // a sorting run takes `source` into its rule's destination, as `target`
        Undo = 1,  // an undo takes a file of the journal's row `journal_id` back to its old place
    };

    qint64 id = 0;
    Kind kind = Kind::Sort;
    qint64 run_id = 0;      // the sorting run (Sort)
    qint64 journal_id = 0;  // the journal row moved back (Undo)
    Path source;            // where the file lies before the move
    Path target;            // where the move puts it
    Path created_folder;    // the outermost folder the sorting run made for the move; empty if none
    QString begun_at;       // local date-time text
    ActionKind action = ActionKind::Move;
    qint64 rule_id = 0;  // the rule that decided (Sort); 0 when not known

    static ActionIntent begin_sort(qint64 run_id, ActionKind action, qint64 rule_id, const Path &source,
                                   const Path &target, const Path &created_folder);
    static ActionIntent begin_undo(const ActionJournal &move);
    // The action has an outcome: the intent goes.
    static void finish(qint64 id);
    // Every intent without an outcome, oldest first.
    static QVector<ActionIntent> unfinished();
};
