#pragma once

#include "store/ActionJournal.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>

// Moves the files of the latest sorting run (one Run Rules Now pass, or one continuous run from
// its start to its stop) back where they came from, by the journal of moves. A file goes back
// only when it still lies where the run put it, unchanged, and its old name is free; the move
// back is the same safe move as sorting's. Each move back is logged and marked in the journal
// together, so an undo that was interrupted goes on where it stopped when it is asked again.
class UndoRun
{
public:
    struct Summary
    {
        int moved_back = 0;
        QStringList stayed;  // for each file that stays, why
        QString failure;     // why the undo stopped before its end, or empty
    };

    // Reads the latest run from the journal. Throws DatabaseError.
    explicit UndoRun(std::function<void()> logs_updated_signal);

    int run_size() const { return moves.size(); }
    int pending() const;

    // Stops at the first failure to write the program database, which `failure` then names.
    Summary carry_out();
    // Asks carry_out to end after the file being moved; returns at once, from any thread.
    void stop() { stop_requested = true; }

    // The move back is journaled: the entry, the mark and the end of its intent `intent_id`
    // (none when 0) are written together.
    static void record_move_back(const ActionJournal &move, qint64 intent_id,
                                 const std::function<void()> &logs_updated_signal);
    static void remove_created_folders(const ActionJournal &move);

private:
    // Moves the files back, counting in `summary`. Throws DatabaseError.
    void move_back(Summary &summary);

    const std::function<void()> logs_updated_signal;
    QVector<ActionJournal> moves;
    std::atomic<bool> stop_requested{false};
};
