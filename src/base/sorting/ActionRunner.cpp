#include "sorting/ActionRunner.h"

#include "SafeMove.h"
#include "core/DiagnosticLog.h"
#include "core/FilePath.h"
#include "core/Folders.h"
#include "plugins/SorterPlugins.h"
#include "sorting/Action.h"
#include "sorting/FileAccessError.h"
#include "sorting/OutcomeJournal.h"
#include "sorting/OutcomeText.h"
#include "sorting/SortReporter.h"
#include "store/ActionIntent.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/Transaction.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

QString describe(const std::error_code &failure)
{
    return QString::fromLocal8Bit(failure.message().c_str());
}

}  // namespace

ActionRunner::ActionRunner(SortPlanner &planner, OutcomeJournal &journal, SortReporter &reporter,
                           const SorterPlugins *sorter_plugins)
    : planner(planner)
    , journal(journal)
    , reporter(reporter)
    , sorter_plugins(sorter_plugins)
{ }

ActionRunner::Outcome ActionRunner::sort(const Path &src_path, QString *reported, bool again)
{
    QVector<Planned> files{plan(src_path, SortPlanner::state_of(src_path))};
    record_examined(files, again);
    Planned &file = files.first();
    try {
        const Outcome outcome = carry_out(file, reported);
        planner.release_claims();
        journal.write();
        return outcome;
    } catch (const std::exception &) {
        // The move did not happen: its intent ends with the next outcomes written.
        planner.release_claims();
        end_intent(file);
        throw;
    }
}

// The file's decision by the rules as they stand now; its times as `state` read them.
ActionRunner::Planned ActionRunner::plan(const Path &src_path, const SortPlanner::FileState &state)
{
    DiagnosticLog::info(QStringLiteral("Attempting to sort file: %1").arg(src_path.shown()));
    if (sorter_plugins)
        sorter_plugins->file_detected(src_path.text());
    std::error_code failure;
    const auto size = fs::file_size(src_path.fs(), failure);
    if (failure)
        throw FileAccessError(
            QStringLiteral("Cannot read the size of %1: %2").arg(src_path.shown(), describe(failure)));
    const FileFacts facts = FileFacts::of(src_path, qint64(size), state.modified, state.changed);
    return Planned{src_path, qint64(size), planner.decide(facts), 0, facts};
}

// The outermost folder a move by this decision has the run make, as its intent names it.
Path ActionRunner::created_folder_for(const SortDecision &decision) const
{
    const QString &destination = decision.rule.destination;
    return decision.creates_destination ? Folders::outermost_missing(Path::from_text(destination))
                                        : created_folders.value(destination);
}

ActionIntent ActionRunner::begin_intent(const Planned &file) const
{
    return ActionIntent::begin_sort(journal.run_id, file.decision.action, file.decision.rule.id, file.src_path,
                                    file.decision.target, created_folder_for(file.decision));
}

// The "File Sorted" entries (not repeated when a file is tried `again`) and, for each move, its
// intent, journaled before the move begins so that a move cut off by a crash is finished or
// undone at the next start. One transaction for all the files costs them no commit of their own.
void ActionRunner::record_examined(QVector<Planned> &files, bool again)
{
    const auto moves = [](const Planned &file) { return file.decision.verdict == SortDecision::Verdict::Move; };
    if (again && std::none_of(files.cbegin(), files.cend(), moves))
        return;
    QVector<qint64> intent_ids;
    Transaction transaction(Database::connection());
    for (const Planned &file : files) {
        if (!again)
            Log::create(QStringLiteral("File Sorted"), QStringLiteral("File %1 sorted.").arg(file.src_path.shown()),
                        file.size);
        intent_ids << (moves(file) ? begin_intent(file).id : 0);
    }
    transaction.commit();
    for (int i = 0; i < files.size(); ++i)
        files[i].intent_id = intent_ids.at(i);
}

ActionRunner::Outcome ActionRunner::carry_out(Planned &file, QString *reported)
{
    const SortDecision &decision = file.decision;
    const Path &src_path = file.src_path;
    for (const QString &error : decision.keyword_errors)
        reporter.error(error);
    if (decision.verdict == SortDecision::Verdict::NoRule)
        return Outcome::Done;
    const QString &destination = decision.rule.destination;
    if (decision.verdict == SortDecision::Verdict::RelativeDestination) {
        reporter.outcome(outcome_of(file, OutcomeRecord::Result::Failed, OutcomeRecord::Reason::RelativeDestination),
                         nullptr);
        return Outcome::Done;
    }
    // A file planned before it in the same pass may have made the folder already.
    std::error_code failure;
    if (decision.creates_destination && !fs::exists(FilePath::to_fs(destination), failure)) {
        const Path outermost = Folders::outermost_missing(Path::from_text(destination));
        const Result<> made = Folders::make_path(destination);
        if (!made.ok()) {
            end_intent(file);
            OutcomeRecord left =
                outcome_of(file, OutcomeRecord::Result::Left, OutcomeRecord::Reason::DestinationNotMade);
            left.error = made.error().text();
            reporter.outcome(left, reported);
            return Outcome::Retry;
        }
        created_folders.insert(destination, outermost);
        reporter.info(QStringLiteral("Created destination directory: %1").arg(destination));
    }
    if (decision.verdict == SortDecision::Verdict::OwnFolder) {
        reporter.outcome(outcome_of(file, OutcomeRecord::Result::Left, OutcomeRecord::Reason::OwnFolder), nullptr);
        return Outcome::Done;
    }
    const Path &destination_path = decision.target;
    if (!decision.target_problem.isEmpty()) {
        end_intent(file);
        OutcomeRecord failed = outcome_of(file, OutcomeRecord::Result::Failed, OutcomeRecord::Reason::ActionFailed);
        failed.error = decision.target_problem;
        reporter.outcome(failed, nullptr);
        return Outcome::Done;
    }
    if (fs::exists(fs::symlink_status(destination_path.fs(), failure)) && plan_again(file))
        return carry_out(file, reported);
    remove_leftovers_once(destination);

    const SafeMove::Result moved =
        Action::of(file.decision.action)->carry_out(src_path, destination_path, planner.file_system(src_path.parent()));
    switch (moved.outcome) {
    case SafeMove::Outcome::Moved:
        if (moved.writers_unknown)
            DiagnosticLog::info(QStringLiteral("File %1 belongs to another user: whether another program is still "
                                               "writing it can't be checked; it is moved all the same.")
                                    .arg(src_path.shown()));
        record_done(file, destination_path);
        if (sorter_plugins)
            sorter_plugins->sort_rule_applied(destination_path.text(), decision.rule);
        return Outcome::Moved;
    case SafeMove::Outcome::Busy:
        end_intent(file);
        DiagnosticLog::info(planner.hold_back_text(SortPlanner::HoldBack::Busy, src_path));
        return Outcome::Busy;
    case SafeMove::Outcome::Failed:
        end_intent(file);
        OutcomeRecord failed = outcome_of(file, OutcomeRecord::Result::Failed, OutcomeRecord::Reason::ActionFailed);
        failed.error = QString::fromStdString(moved.error);
        reporter.outcome(failed, reported);
        return moved.may_pass ? Outcome::Retry : Outcome::Done;
    }
    return Outcome::Done;
}

// Another program put something at the target since the file was planned: the file is planned
// afresh, and its intent replaced in one transaction, so that no intent ever names another's file
// as the one this move made. Its keyword errors were reported with the first plan. False when the
// new plan is the old one: the move then meets what lies there and fails without replacing it.
bool ActionRunner::plan_again(Planned &file)
{
    SortDecision decision = planner.decide(file.facts);
    const bool moves = decision.verdict == SortDecision::Verdict::Move;
    if (moves && decision.target == file.decision.target)
        return false;
    decision.keyword_errors.clear();
    file.decision = decision;
    if (moves)
        planner.claim(file.decision.target);
    Transaction transaction(Database::connection());
    ActionIntent::finish(file.intent_id);
    const qint64 intent_id = moves ? begin_intent(file).id : 0;
    transaction.commit();
    file.intent_id = intent_id;
    return true;
}

OutcomeRecord ActionRunner::outcome_of(const Planned &file, OutcomeRecord::Result result,
                                       OutcomeRecord::Reason reason) const
{
    OutcomeRecord outcome;
    outcome.action = file.decision.action;
    outcome.result = result;
    outcome.reason = reason;
    outcome.source = file.src_path;
    outcome.target = file.decision.target;
    outcome.destination = file.decision.rule.destination;
    outcome.rule_id = file.decision.rule.id;
    return outcome;
}

// The first time a run moves into a destination, the leftovers of an interrupted earlier move
// are removed from it.
void ActionRunner::remove_leftovers_once(const QString &destination)
{
    if (cleaned_destinations.contains(destination))
        return;
    for (const SafeMove::Path &leftover : SafeMove::remove_leftovers(FilePath::to_fs(destination)))
        DiagnosticLog::info(QStringLiteral("Removed a temporary copy left by an interrupted move: %1")
                                .arg(Path::from_fs(leftover).shown()));
    cleaned_destinations.insert(destination);
}

// The file has moved: its entry, its record, its journal row and the end of its intent wait to be
// written together with those of the moves after it, the entry with the time of the move.
void ActionRunner::record_done(Planned &file, const Path &destination_path)
{
    OutcomeRecord done = outcome_of(file, OutcomeRecord::Result::Done, OutcomeRecord::Reason::None);
    done.target = destination_path;
    const QString message = OutcomeText::line(done);
    DiagnosticLog::info(message);
    const SortPlanner::FileState moved = SortPlanner::state_of(destination_path);
    ActionJournal row;
    row.run_id = journal.run_id;
    row.source = file.src_path;
    row.target = destination_path;
    row.size = moved.size;
    row.modified = moved.modified;
    row.created_folder = created_folders.value(file.decision.rule.destination);
    row.action = done.action;
    row.rule_id = done.rule_id;
    journal.queue_done(message, done, row, file.intent_id);
    file.intent_id = 0;
}

void ActionRunner::end_intent(Planned &file)
{
    journal.end_intent(file.intent_id);
    file.intent_id = 0;
}
