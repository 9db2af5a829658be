#pragma once

#include "core/Path.h"
#include "store/ActionKind.h"

#include <QString>
#include <QVector>

// One action of a sorting run carried out, table "movejournal": what undoing the run needs to
// put the file back, and whether that has been done.
struct ActionJournal
{
    qint64 id = 0;
    qint64 run_id = 0;
    Path source;  // where the file lay before the move
    Path target;  // where the move put it
    qint64 size = 0;
    qint64 modified = 0;  // the target's modification time right after the move
    QString moved_at;     // local date-time text, as the activity log stores it
    bool undone = false;
    Path created_folder;  // the outermost folder the run made for this move; empty if none
    ActionKind action = ActionKind::Move;
    qint64 rule_id = 0;  // the rule that decided; 0 when not known

    // Stores the row; `moved_at` and `undone` are those of now and false.
    static ActionJournal record(const ActionJournal &done);
    // Every move of the latest run (the run of the newest row), oldest first; empty when no run
    // has moved anything.
    static QVector<ActionJournal> latest_run();
    static void mark_undone(qint64 id);

    // A path as the journal stores it: the system's bytes, so that a name that is not UTF-8
    // names the same file again; an empty path is an empty value, not NULL.
    static QByteArray stored_path(const Path &path);
};
