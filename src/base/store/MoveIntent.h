#pragma once

#include "core/Path.h"

#include <QString>
#include <QVector>

struct MoveJournal;

// A move that has begun and whose outcome is not yet written, table "moveintent": written before
// a file is moved and removed in the same transaction as the move's outcome, so that a move cut
// off by a crash or a power loss is found, and finished or undone, at the next start.
struct MoveIntent
{
    enum class Kind {
        Sort = 0,  // a sorting run moves `source` into its rule's destination, as `target`
        Undo = 1,  // an undo moves a file of the journal's row `journal_id` back to its old place
    };

    qint64 id = 0;
    Kind kind = Kind::Sort;
    qint64 run_id = 0;      // the sorting run (Sort)
    qint64 journal_id = 0;  // the journal row moved back (Undo)
    Path source;            // where the file lies before the move
    Path target;            // where the move puts it
    Path created_folder;    // the outermost folder the sorting run made for the move; empty if none
    QString begun_at;       // local date-time text

    static MoveIntent begin_sort(qint64 run_id, const Path &source, const Path &target, const Path &created_folder);
    static MoveIntent begin_undo(const MoveJournal &move);
    // The move has an outcome: the intent goes.
    static void finish(qint64 id);
    // Every intent without an outcome, oldest first.
    static QVector<MoveIntent> unfinished();
};
