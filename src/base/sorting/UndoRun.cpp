#include "sorting/UndoRun.h"

#include "SafeMove.h"
#include "core/DiagnosticLog.h"
#include "core/Error.h"
#include "sorting/Action.h"
#include "sorting/OutcomeText.h"
#include "sorting/SortPlanner.h"
#include "store/ActionIntent.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/Transaction.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

UndoRun::UndoRun(std::function<void()> logs_updated_signal)
    : logs_updated_signal(std::move(logs_updated_signal))
    , moves(ActionJournal::latest_run())
{ }

int UndoRun::pending() const
{
    return int(std::count_if(moves.cbegin(), moves.cend(), [](const ActionJournal &move) { return !move.undone; }));
}

UndoRun::Summary UndoRun::carry_out()
{
    Summary summary;
    try {
        move_back(summary);
    } catch (const Error &error) {
        summary.failure = error.text();
    }
    return summary;
}

void UndoRun::move_back(Summary &summary)
{
    // Each file that stays is named in the diagnostic log too, with why.
    const auto stay = [&summary](const QString &reason) {
        DiagnosticLog::info(reason);
        summary.stayed << reason;
    };
    // Newest first: the run is taken back in the reverse order of its moves.
    for (auto move = moves.rbegin(); move != moves.rend() && !stop_requested; ++move) {
        if (move->undone)
            continue;
        const SortPlanner::FileState target = SortPlanner::state_of(move->target);
        const SortPlanner::FileState source = SortPlanner::state_of(move->source);
        const auto as_moved = [&move](const SortPlanner::FileState &file) {
            return file.regular && file.size == move->size && file.modified == move->modified;
        };
        if (!target.exists) {
            // Moved back by an undo that was interrupted before it could record it.
            if (as_moved(source)) {
                record_move_back(*move, 0, logs_updated_signal);
                remove_created_folders(*move);
                ++summary.moved_back;
            } else {
                stay(QStringLiteral("%1 is no longer where the run put it.").arg(move->target.shown()));
            }
            continue;
        }
        if (!as_moved(target)) {
            stay(QStringLiteral("%1 has changed since the run moved it; it stays.").arg(move->target.shown()));
            continue;
        }
        if (source.exists) {
            stay(QStringLiteral("%1 stays: %2 is taken by another file.")
                     .arg(move->target.shown(), move->source.shown()));
            continue;
        }
        const Action *action = Action::of(move->action);
        if (!action) {
            stay(QStringLiteral("%1 was sorted by an action this version does not know; it stays.")
                     .arg(move->target.shown()));
            continue;
        }
        // Journaled before the move begins, as sorting's moves are.
        const ActionIntent intent = ActionIntent::begin_undo(*move);
        const SafeMove::Result moved = action->undo(*move);
        if (moved.outcome != SafeMove::Outcome::Moved)
            ActionIntent::finish(intent.id);
        switch (moved.outcome) {
        case SafeMove::Outcome::Moved:
            record_move_back(*move, intent.id, logs_updated_signal);
            remove_created_folders(*move);
            ++summary.moved_back;
            break;
        case SafeMove::Outcome::Busy:
            stay(QStringLiteral("%1 is being written by another program; it stays.").arg(move->target.shown()));
            break;
        case SafeMove::Outcome::Failed: {
            const QString failure =
                QStringLiteral("Failed to move %1 back to %2. Error: %3")
                    .arg(move->target.shown(), move->source.shown(), QString::fromStdString(moved.error));
            DiagnosticLog::error(failure);
            summary.stayed << failure;
            break;
        }
        }
    }
}

// The entry and the mark are written together: a move back is never marked without its entry,
// nor logged and still offered for undoing.
void UndoRun::record_move_back(const ActionJournal &move, qint64 intent_id,
                               const std::function<void()> &logs_updated_signal)
{
    OutcomeRecord outcome;
    outcome.action = move.action;
    outcome.result = OutcomeRecord::Result::Undone;
    outcome.source = move.target;
    outcome.target = move.source;
    outcome.rule_id = move.rule_id;
    const QString message = OutcomeText::line(outcome);
    DiagnosticLog::info(message);
    Transaction transaction(Database::connection());
    outcome.log_id = Log::create(QStringLiteral("File Sorting Activity"), message).id;
    OutcomeRecord::create(outcome);
    ActionJournal::mark_undone(move.id);
    if (intent_id != 0)
        ActionIntent::finish(intent_id);
    transaction.commit();
    if (logs_updated_signal)
        logs_updated_signal();
}

// The folders between the file's old place and the outermost folder that the run made for it
// go when they are empty; one that holds anything stays, with all above it.
void UndoRun::remove_created_folders(const ActionJournal &move)
{
    if (move.created_folder.is_empty())
        return;
    const fs::path outermost = move.created_folder.fs();
    std::error_code failure;
    for (fs::path folder = move.target.fs().parent_path();; folder = folder.parent_path()) {
        const auto relative = folder.lexically_relative(outermost);
        if (relative.empty() || *relative.begin() == "..")
            return;
        if (!fs::is_directory(fs::symlink_status(folder, failure)) || !fs::is_empty(folder, failure)
            || !fs::remove(folder, failure))
            return;
        DiagnosticLog::info(QStringLiteral("Removed empty folder %1").arg(Path::from_fs(folder).shown()));
        if (folder == outermost)
            return;
    }
}
