#include "sorting/EventHandler.h"

#include "SafeMove.h"
#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "core/FilePath.h"
#include "core/Folders.h"
#include "plugins/SorterPlugins.h"
#include "sorting/Action.h"
#include "sorting/FileAccessError.h"
#include "sorting/OutcomeText.h"
#include "store/ActionIntent.h"
#include "store/ActionJournal.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/Transaction.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

QString describe(const std::error_code &failure)
{
    return QString::fromLocal8Bit(failure.message().c_str());
}

// The regular files (links to files included) lying directly in the folder, in the order the
// folder lists them.
Result<QVector<Path>> list_regular_files(const Path &folder)
{
    QVector<Path> files;
    const Result<> listed = Folders::list(folder, [&files](const Folders::Entry &entry) {
        if (entry.is_file)
            files.append(entry.path);
        return true;
    });
    if (!listed.ok())
        return listed.error();
    return files;
}

// The folders as the watcher writes the paths below them.
QVector<Path> paths_of(const QStringList &folders)
{
    QVector<Path> paths;
    for (const QString &folder : folders)
        paths << Path::from_text(folder);
    return paths;
}

// Run ids follow the clock, so the latest run has the largest; two runs begun in the same
// millisecond still get two.
qint64 next_run_id()
{
    static std::atomic<qint64> last{0};
    qint64 previous = last.load();
    qint64 id;
    do {
        id = std::max(QDateTime::currentMSecsSinceEpoch(), previous + 1);
    } while (!last.compare_exchange_weak(previous, id));
    return id;
}

// The files of a sort pass planned and journaled together; a folder of fewer makes a smaller one.
constexpr int pass_batch_size = 64;
// A file this big may take seconds to copy to another volume.
constexpr qint64 large_file_bytes = 16 * 1024 * 1024;

bool is_sortable(const QString &event_type)
{
    return event_type == QLatin1String("created") || event_type == QLatin1String("moved")
        || event_type == QLatin1String("modified");
}

}  // namespace

EventHandler::EventHandler(const QStringList &watch_folders, std::function<void()> logs_updated_signal,
                           const SorterPlugins *sorter_plugins, const Clock &clock)
    : watch_folders(watch_folders)
    , logs_updated_signal(std::move(logs_updated_signal))
    , sorter_plugins(sorter_plugins)
    , settle_ms(Config::instance().settle_ms())
    , run_id(next_run_id())
    , clock(clock)
    , watch_paths(paths_of(watch_folders))
    , unfinished(Config::instance().ignore_patterns())
{
    DiagnosticLog::info(QStringLiteral("EventHandler initialized with desktop path: %1").arg(watch_folders.value(0)));
    if (watch_folders.size() > 1)
        DiagnosticLog::info(
            QStringLiteral("Further watch folders: %1").arg(watch_folders.mid(1).join(QStringLiteral(", "))));
}

void EventHandler::on_any_event(const FileSystemEvent &event)
{
    const Path src_path = Path::from_native(event.src_path);
    if (event.is_directory) {
        const int folder = watch_paths.indexOf(src_path);
        if (folder >= 0 && !lost_folders.contains(watch_folders.at(folder))
            && (event.event_type == FileSystemEvent::Type::Deleted || event.event_type == FileSystemEvent::Type::Moved))
            lost_folders << watch_folders.at(folder);
        return;
    }
    if (event.event_type != FileSystemEvent::Type::Moved) {
        record(src_path, QString::fromLatin1(FileSystemEvent::word(event.event_type)));
        return;
    }
    // A move takes the file away from its old path and brings it to its new one: the old path is
    // buffered as a deletion, and the file is sorted under its new path.
    if (!src_path.is_empty())
        record(src_path, QStringLiteral("deleted"));
    if (!event.dest_path.empty())
        record(Path::from_native(event.dest_path), QStringLiteral("moved"));
}

bool EventHandler::record(const Path &path, const QString &event_type)
{
    const auto lies_directly = [&path](const Path &folder) { return path.lies_directly_in(folder); };
    if (std::none_of(watch_paths.cbegin(), watch_paths.cend(), lies_directly)) {
        DiagnosticLog::debug(QStringLiteral("Ignored event for file in subdirectory: %1").arg(path.shown()));
        return false;
    }
    // A partial download or a lock file changes with every write until it is renamed or gone.
    if (unfinished.is_unfinished_name(path.file_name())) {
        DiagnosticLog::debug(QStringLiteral("Ignored event for unfinished file: %1").arg(path.shown()));
        return false;
    }
    const qint64 now = now_ms();
    buffer.set(path, event_type, now);
    check_at(now + settle_ms);
    DiagnosticLog::debug(QStringLiteral("Buffered event: %1 for file: %2").arg(event_type, path.shown()));
    if (logs_updated_signal)
        logs_updated_signal();
    return true;
}

void EventHandler::on_overflow()
{
    for (const QString &folder : watch_folders) {
        DiagnosticLog::error(QStringLiteral("Change notifications for %1 were lost; every file lying in it is "
                                            "buffered again as modified.")
                                 .arg(folder));
        buffer_folder_contents(folder);
    }
}

void EventHandler::buffer_folder_contents(const QString &folder)
{
    const Result<QVector<Path>> files = list_regular_files(Path::from_text(folder));
    if (!files.ok()) {
        DiagnosticLog::error(
            QStringLiteral("Failed to list watch folder: %1. Error: %2").arg(folder, files.error().text()));
        return;
    }
    for (const Path &file : files.value())
        record(file, QStringLiteral("modified"));
}

int EventHandler::buffer_arrivals(const QString &folder, const QDateTime &since)
{
    const Result<QVector<Path>> files = list_regular_files(Path::from_text(folder));
    if (!files.ok())
        return 0;  // whoever watches the folder reports it
    // Compared as ages, so that the file system's clock and the system's need not share an epoch.
    const qint64 ended_ms_ago = since.msecsTo(QDateTime::currentDateTimeUtc());
    int arrived = 0;
    for (const Path &file : files.value()) {
        const SortPlanner::FileState state = SortPlanner::state_of(file);
        if ((SortPlanner::ms_since(state.modified) < ended_ms_ago
             || SortPlanner::ms_since(state.changed) < ended_ms_ago)
            && record(file, QStringLiteral("created")))
            ++arrived;
    }
    if (arrived > 0)
        DiagnosticLog::info(
            (arrived == 1 ? QStringLiteral("1 file arrived in %1 while Pindle was not running; it is sorted as new.")
                          : QStringLiteral("%2 files arrived in %1 while Pindle was not running; they are sorted as "
                                           "new."))
                .arg(folder)
                .arg(arrived));
    return arrived;
}

QStringList EventHandler::remote_folders()
{
    QStringList remote;
    for (int folder = 0; folder < watch_folders.size(); ++folder) {
        if (planner.file_system(watch_paths.at(folder)) == SafeMove::FileSystem::Remote)
            remote << watch_folders.at(folder);
    }
    return remote;
}

void EventHandler::look_at_remote_folders()
{
    for (const QString &folder : remote_folders()) {
        const Path path = Path::from_text(folder);
        const Result<QVector<Path>> files = list_regular_files(path);
        if (!files.ok())
            continue;  // a folder that is gone is the watcher's to report
        const auto last = remote_looks.constFind(path);
        const bool first = last == remote_looks.constEnd();
        QHash<Path, QPair<qint64, qint64>> found;
        for (const Path &file : files.value()) {
            const SortPlanner::FileState state = SortPlanner::state_of(file);
            const QPair<qint64, qint64> stamp(state.size, state.modified);
            found.insert(file, stamp);
            if (first)
                continue;
            const auto before = last->constFind(file);
            if (before == last->constEnd())
                record(file, QStringLiteral("created"));
            else if (before.value() != stamp)
                record(file, QStringLiteral("modified"));
        }
        remote_looks.insert(path, found);
    }
}

void EventHandler::check_at(qint64 due_ms)
{
    if (next_check == 0 || due_ms < next_check)
        next_check = due_ms;
}

void EventHandler::check_buffer()
{
    DiagnosticLog::debug(QStringLiteral("Timer triggered. Checking buffer for events to process."));
    const qint64 now = now_ms();
    next_check = 0;  // each file kept below says when it is due
    // What waits for the program database goes first; while it can't be written, nothing is moved.
    if (!write_outcomes(true))
        return;
    for (const BufferedEvent &event : buffered()) {
        // A stop ends the drain between two files; what is left goes with the run.
        if (!run_continues())
            return;
        if (!drain_one(event, now) || write_failed) {
            check_at(now + recheck_ms);  // the program database stays locked: try again later
            return;
        }
    }
}

// One buffered file: dropped when it can't or mustn't be sorted, kept while it may still change,
// another program writes it, an editor has it open or its destination may yet take it, sorted
// otherwise. A kept file is reported once, not every drain. False when the drain must end here:
// the program database stays locked, so every later file would wait for it in vain.
bool EventHandler::drain_one(const BufferedEvent &event, qint64 now)
{
    const Path &path = event.path;
    if (!is_sortable(event.event_type)) {
        DiagnosticLog::debug(
            QStringLiteral("Found buffered event: %1 for file: %2. Processing...").arg(event.event_type, path.shown()));
        DiagnosticLog::debug(
            QStringLiteral("Event type %1 for file: %2 is not handled.").arg(event.event_type, path.shown()));
        drop(path);
        return true;
    }

    // Quiet: no notification and no change of size or time for the settle time. The size and time
    // catch writes that no notification reported.
    Waiting &state = waiting[path];
    const SortPlanner::FileState file = SortPlanner::state_of(path);
    if (file.regular) {
        if (state.seen && (state.size != file.size || state.modified != file.modified))
            state.changed_ms = now;
        state.seen = true;
        state.size = file.size;
        state.modified = file.modified;
    }
    const qint64 last_change_ms = std::max(event.last_event_ms, state.changed_ms);
    // On a network or FUSE file system, another computer's writes show only as changes of size
    // and time, perhaps far apart: the file must have been unchanged for longer.
    const qint64 quiet_ms = planner.file_system(path.parent()) == SafeMove::FileSystem::Remote
        ? std::max<qint64>(settle_ms, planner.remote_quiet_ms)
        : settle_ms;
    if (now - last_change_ms < settle_ms) {
        check_at(last_change_ms + settle_ms);
        return true;
    }
    if (now - last_change_ms < quiet_ms) {
        report_once(state, planner.hold_back_text(SortPlanner::HoldBack::RemoteNotQuiet, path), DiagnosticLog::info);
        check_at(last_change_ms + quiet_ms);
        return true;
    }
    // After a failure that may pass, the next try waits for its time, unless the file has changed.
    const bool changed_since_failure = last_change_ms > state.failed_ms;
    if (state.failed_tries > 0 && now < state.retry_ms && !changed_since_failure) {
        check_at(state.retry_ms);
        return true;
    }

    switch (const SortPlanner::HoldBack reason = planner.hold_back(path, file, SortPlanner::Writers)) {
    case SortPlanner::HoldBack::None: break;
    case SortPlanner::HoldBack::OpenInEditor:
    case SortPlanner::HoldBack::Busy:
    case SortPlanner::HoldBack::RemoteNotQuiet:
        report_once(state, planner.hold_back_text(reason, path), DiagnosticLog::info);
        check_at(now + recheck_ms);
        return true;
    case SortPlanner::HoldBack::Gone:
    case SortPlanner::HoldBack::Unfinished:
        DiagnosticLog::debug(planner.hold_back_text(reason, path));
        drop(path);
        return true;
    case SortPlanner::HoldBack::NotRegular:
    case SortPlanner::HoldBack::Placeholder:
        DiagnosticLog::info(planner.hold_back_text(reason, path));
        drop(path);
        return true;
    }

    DiagnosticLog::debug(
        QStringLiteral("Found buffered event: %1 for file: %2. Processing...").arg(event.event_type, path.shown()));
    DiagnosticLog::debug(QStringLiteral("Processing event: %1 for file: %2").arg(event.event_type, path.shown()));
    try {
        switch (sort(path, &state.reported, state.failed_tries > 0)) {
        case Outcome::Busy:
            state.reported = planner.hold_back_text(SortPlanner::HoldBack::Busy, path);  // sort wrote it
            check_at(now + recheck_ms);
            return true;
        case Outcome::Retry:
            retry_later(state, now);
            check_at(state.retry_ms);
            return true;
        case Outcome::Moved:
            if (state.failed_tries > 0)
                DiagnosticLog::info(
                    QStringLiteral("File %1 is sorted now; the failure that kept it in place has passed.")
                        .arg(path.shown()));
            break;
        case Outcome::Done: break;
        }
    } catch (const std::exception &e) {
        const QString message =
            QStringLiteral("Error processing event for file %1: %2").arg(path.shown(), QString::fromUtf8(e.what()));
        const auto *database = dynamic_cast<const DatabaseError *>(&e);
        if (SortPlanner::state_of(path).regular) {
            report_once(state, message, DiagnosticLog::error);  // tried again at a later drain
            check_at(now + recheck_ms);
            return !(database && database->locked());
        }
        DiagnosticLog::error(message);
    }
    drop(path);
    return true;
}

// The file stays buffered, to be tried again when its time comes or when it changes.
void EventHandler::retry_later(Waiting &state, qint64 now)
{
    ++state.failed_tries;
    state.failed_ms = now;
    state.retry_ms = now + retry_delays_ms[size_t(std::min(state.failed_tries, int(retry_delays_ms.size())) - 1)];
}

void EventHandler::drop(const Path &path)
{
    buffer.remove(path);
    waiting.remove(path);
}

void EventHandler::report_once(Waiting &state, const QString &message, void (*write)(const QString &))
{
    if (state.reported == message)
        return;
    write(message);
    state.reported = message;
}

QVector<BufferedEvent> EventHandler::buffered() const
{
    return buffer.entries();
}

QDateTime EventHandler::unsorted_since() const
{
    qint64 oldest_ms_ago = -1;
    for (const BufferedEvent &event : buffer.entries()) {
        const SortPlanner::FileState file = SortPlanner::state_of(event.path);
        if (!is_sortable(event.event_type) || !file.regular)
            continue;
        const qint64 ms_ago = std::min(SortPlanner::ms_since(file.modified), SortPlanner::ms_since(file.changed));
        oldest_ms_ago = std::max(oldest_ms_ago, ms_ago);
    }
    if (oldest_ms_ago < 0)
        return QDateTime();
    return QDateTime::currentDateTimeUtc().addMSecs(-oldest_ms_ago - 1000);
}

EventHandler::Outcome EventHandler::sort_file(const Path &src_path)
{
    return sort(src_path, nullptr, false);
}

EventHandler::Outcome EventHandler::sort(const Path &src_path, QString *reported, bool again)
{
    QVector<Planned> files{plan(src_path, SortPlanner::state_of(src_path))};
    record_examined(files, again);
    Planned &file = files.first();
    try {
        const Outcome outcome = carry_out(file, reported);
        planner.release_claims();
        write_outcomes();
        return outcome;
    } catch (const std::exception &) {
        // The move did not happen: its intent ends with the next outcomes written.
        planner.release_claims();
        end_intent(file);
        throw;
    }
}

// The file's decision by the rules as they stand now; its times as `state` read them.
EventHandler::Planned EventHandler::plan(const Path &src_path, const SortPlanner::FileState &state)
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
Path EventHandler::created_folder_for(const SortDecision &decision) const
{
    const QString &destination = decision.rule.destination;
    return decision.creates_destination ? Folders::outermost_missing(Path::from_text(destination))
                                        : created_folders.value(destination);
}

ActionIntent EventHandler::begin_intent(const Planned &file) const
{
    return ActionIntent::begin_sort(run_id, file.decision.action, file.decision.rule.id, file.src_path,
                                    file.decision.target, created_folder_for(file.decision));
}

// The "File Sorted" entries (not repeated when a file is tried `again`) and, for each move, its
// intent, journaled before the move begins so that a move cut off by a crash is finished or
// undone at the next start. One transaction for all the files costs them no commit of their own.
void EventHandler::record_examined(QVector<Planned> &files, bool again)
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

EventHandler::Outcome EventHandler::carry_out(Planned &file, QString *reported)
{
    const SortDecision &decision = file.decision;
    const Path &src_path = file.src_path;
    for (const QString &error : decision.keyword_errors)
        report_error(error);
    if (decision.verdict == SortDecision::Verdict::NoRule)
        return Outcome::Done;
    const QString &destination = decision.rule.destination;
    if (decision.verdict == SortDecision::Verdict::RelativeDestination) {
        report_outcome(outcome_of(file, OutcomeRecord::Result::Failed, OutcomeRecord::Reason::RelativeDestination),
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
            report_outcome(left, reported);
            return Outcome::Retry;
        }
        created_folders.insert(destination, outermost);
        report_info(QStringLiteral("Created destination directory: %1").arg(destination));
    }
    if (decision.verdict == SortDecision::Verdict::OwnFolder) {
        report_outcome(outcome_of(file, OutcomeRecord::Result::Left, OutcomeRecord::Reason::OwnFolder), nullptr);
        return Outcome::Done;
    }
    const Path &destination_path = decision.target;
    if (!decision.target_problem.isEmpty()) {
        end_intent(file);
        OutcomeRecord failed = outcome_of(file, OutcomeRecord::Result::Failed, OutcomeRecord::Reason::ActionFailed);
        failed.error = decision.target_problem;
        report_outcome(failed, nullptr);
        return Outcome::Done;
    }
    if (fs::exists(fs::symlink_status(destination_path.fs(), failure)) && plan_again(file))
        return carry_out(file, reported);
    remove_leftovers_once(destination);

    const SafeMove::Result moved =
        action_of(file)->carry_out(src_path, destination_path, planner.file_system(src_path.parent()));
    switch (moved.outcome) {
    case SafeMove::Outcome::Moved:
        if (moved.writers_unknown)
            DiagnosticLog::info(QStringLiteral("File %1 belongs to another user: whether another program is still "
                                               "writing it can't be checked; it is moved all the same.")
                                    .arg(src_path.shown()));
        record_move(file, destination_path);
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
        report_outcome(failed, reported);
        return moved.may_pass ? Outcome::Retry : Outcome::Done;
    }
    return Outcome::Done;
}

// Another program put something at the target since the file was planned: the file is planned
// afresh, and its intent replaced in one transaction, so that no intent ever names another's file
// as the one this move made. Its keyword errors were reported with the first plan. False when the
// new plan is the old one: the move then meets what lies there and fails without replacing it.
bool EventHandler::plan_again(Planned &file)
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

// The record of what the action made of the file, rendered it is the line of both logs; it is
// written unless the same was written for this file before.
void EventHandler::report_outcome(const OutcomeRecord &outcome, QString *reported)
{
    const QString message = OutcomeText::line(outcome);
    if (reported && *reported == message) {
        DiagnosticLog::debug(message);
        return;
    }
    if (outcome.result == OutcomeRecord::Result::Left && outcome.reason == OutcomeRecord::Reason::OwnFolder)
        DiagnosticLog::info(message);
    else
        DiagnosticLog::error(message);
    queue_entry(message, outcome);
    write_outcomes();
    if (reported)
        *reported = message;
}

OutcomeRecord EventHandler::outcome_of(const Planned &file, OutcomeRecord::Result result,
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

const Action *EventHandler::action_of(const Planned &file)
{
    return Action::of(file.decision.action);
}

// The first time a run moves into a destination, the leftovers of an interrupted earlier move
// are removed from it.
void EventHandler::remove_leftovers_once(const QString &destination)
{
    if (cleaned_destinations.contains(destination))
        return;
    for (const SafeMove::Path &leftover : SafeMove::remove_leftovers(FilePath::to_fs(destination)))
        DiagnosticLog::info(QStringLiteral("Removed a temporary copy left by an interrupted move: %1")
                                .arg(Path::from_fs(leftover).shown()));
    cleaned_destinations.insert(destination);
}

// The file has moved: its entry, its journal row and the end of its intent wait to be written
// together with those of the moves after it, the entry with the time of the move.
void EventHandler::record_move(Planned &file, const Path &destination_path)
{
    OutcomeRecord done = outcome_of(file, OutcomeRecord::Result::Done, OutcomeRecord::Reason::None);
    done.target = destination_path;
    const QString message = OutcomeText::line(done);
    DiagnosticLog::info(message);
    const SortPlanner::FileState moved = SortPlanner::state_of(destination_path);
    Unwritten entry;
    entry.intent_id = file.intent_id;
    entry.moved = true;
    entry.src_path = file.src_path;
    entry.destination_path = destination_path;
    entry.created_folder = created_folders.value(file.decision.rule.destination);
    entry.message = message;
    entry.record = done;
    entry.size = moved.size;
    entry.modified = moved.modified;
    entry.at = DateTime::now();
    entry.queued_ms = now_ms();
    outcomes.append(entry);
    file.intent_id = 0;
}

// The move did not happen, or won't: its intent ends with the next outcomes written.
void EventHandler::end_intent(Planned &file)
{
    if (file.intent_id == 0)
        return;
    Unwritten ended;
    ended.intent_id = file.intent_id;
    ended.queued_ms = now_ms();
    outcomes.append(ended);
    file.intent_id = 0;
}

// The waiting outcomes in one transaction. A move made must be written: a lock on the program
// database is waited out for as long as the run goes on, and so are the entries of other steps,
// which keep their place after the moves before them. Intents of moves that did not happen are
// tried again with the next outcomes; should they never be written, the repair at the next start
// finds the file still in its place.
bool EventHandler::write_outcomes(bool retry)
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
            if (outcome.moved) {
                ActionJournal done;
                done.run_id = run_id;
                done.source = outcome.src_path;
                done.target = outcome.destination_path;
                done.size = outcome.size;
                done.modified = outcome.modified;
                done.created_folder = outcome.created_folder;
                done.action = outcome.record->action;
                done.rule_id = outcome.record->rule_id;
                ActionJournal::record(done);
            }
            ActionIntent::finish(outcome.intent_id);
        }
        transaction.commit();
    } catch (const DatabaseError &error) {
        if (!any_entry)
            return true;  // only ends of intents: they go with the next write
        write_failure = error.text();
        if (!run_continues()) {
            give_up_writing();
            return true;
        }
        if (!write_failed)
            report_waiting(error.text());
        write_failed = true;
        check_at(now_ms() + recheck_ms);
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
void EventHandler::report_waiting(const QString &failure)
{
    bool any_moved = false;
    for (const Unwritten &outcome : qAsConst(outcomes)) {
        if (!outcome.moved)
            continue;
        any_moved = true;
        DiagnosticLog::error(
            QStringLiteral("The move of %1 to %2 can't be written to the activity log yet: %3. Trying again.")
                .arg(outcome.src_path.shown(), outcome.destination_path.shown(), failure));
    }
    if (!any_moved)
        DiagnosticLog::error(QStringLiteral("The activity log can't be written yet: %1. Trying again.").arg(failure));
}

void EventHandler::give_up_writing()
{
    for (const Unwritten &outcome : qAsConst(outcomes)) {
        if (outcome.moved)
            DiagnosticLog::error(QStringLiteral("The move of %1 to %2 is not in the activity log: sorting stopped "
                                                "while it could not be written: %3")
                                     .arg(outcome.src_path.shown(), outcome.destination_path.shown(), write_failure));
    }
    outcomes.clear();  // the repair at the next start records the moves
    write_failed = false;
}

void EventHandler::create_log_entry(const QString &message)
{
    queue_entry(message, std::nullopt);
    write_outcomes();
}

// After the moves made before this step.
void EventHandler::queue_entry(const QString &message, const std::optional<OutcomeRecord> &record)
{
    Unwritten entry;
    entry.message = message;
    entry.record = record;
    entry.at = DateTime::now();
    entry.queued_ms = now_ms();
    outcomes.append(entry);
}

// The files are planned, journaled and moved a batch at a time: the "File Sorted" entries and
// the intents of a batch are written in one transaction before its first move, the outcomes of
// its moves in one after its last, so a pass costs two commits per batch rather than per file.
void EventHandler::begin_pass()
{
    pass = Pass();
    pass_state = PassState();
    // The names are taken once, all folders first, so files that arrive during the pass wait for
    // the next one, a file moved into a folder further down the list included.
    QString first_failure;
    int listed = 0;
    for (int folder = 0; folder < watch_folders.size(); ++folder) {
        const Result<QVector<Path>> listing = list_regular_files(watch_paths.at(folder));
        if (!listing.ok()) {
            const QString failure = QStringLiteral("Failed to list watch folder: %1. Error: %2")
                                        .arg(watch_folders.at(folder), listing.error().text());
            report_error(failure);
            if (first_failure.isEmpty())
                first_failure = failure;
            continue;
        }
        ++listed;
        pass_state.files << listing.value();
    }
    if (listed == 0) {
        pass.failure = first_failure;
        return;
    }
    pass_state.over = false;
}

bool EventHandler::pass_stops()
{
    if (pass.stopped.isEmpty() && !pass_continues())
        pass.stopped = QStringLiteral("sorting was stopped");
    return !pass.stopped.isEmpty();
}

bool EventHandler::continue_pass()
{
    if (pass_state.over)
        return true;
    const QVector<Path> &files = pass_state.files;
    int &next = pass_state.next;
    // The records of the moves made so far are written before any further file is begun.
    if (!pass_stops() && !write_outcomes(true))
        return false;
    while (next < files.size() && !pass_stops()) {
        QVector<Planned> batch;
        for (; next < files.size() && batch.size() < pass_batch_size && pass.stopped.isEmpty(); ++next) {
            const Path &src_path = files.at(next);
            try {
                // A file being written is left by its move, which holds the file against writers.
                const SortPlanner::FileState state = SortPlanner::state_of(src_path);
                const SortPlanner::HoldBack reason = planner.hold_back(src_path, state, SortPlanner::RemoteQuiet);
                if (reason != SortPlanner::HoldBack::None) {
                    DiagnosticLog::info(planner.hold_back_text(reason, src_path));
                    continue;
                }
                batch.append(plan(src_path, state));
                // Its target counts as taken for the files planned after it, as it will be once the
                // file is moved there.
                if (batch.last().decision.verdict == SortDecision::Verdict::Move)
                    planner.claim(batch.last().decision.target);
            } catch (const std::exception &e) {
                stop_pass(src_path, e);
            }
        }
        if (batch.isEmpty() || pass_stops())
            break;  // nothing of a batch cut short is written
        try {
            record_examined(batch, false);
        } catch (const std::exception &e) {
            for (const Planned &file : qAsConst(batch)) {
                if (stop_pass(file.src_path, e))
                    break;
            }
            continue;
        }
        sort_batch(batch);
        planner.release_claims();
        if (!write_outcomes(true))
            return false;  // the next batch once they are written
    }
    end_pass();
    return true;
}

void EventHandler::sort_batch(QVector<Planned> &batch)
{
    for (Planned &file : batch) {
        if (pass_stops()) {
            end_intent(file);
            continue;
        }
        try {
            // The moves made wait for the batch's end only while it is near: before a file whose
            // copy to another volume may take long, or once they have waited a second, they are
            // written, so that the log shows them.
            if (file.size >= large_file_bytes || (!outcomes.isEmpty() && now_ms() - outcomes.first().queued_ms >= 1000))
                write_outcomes();
            if (carry_out(file, nullptr) == Outcome::Moved)
                ++pass.moved;
        } catch (const std::exception &e) {
            end_intent(file);
            stop_pass(file.src_path, e);
        }
    }
}

void EventHandler::end_pass()
{
    planner.release_claims();
    pass.left = pass_state.files.size() - pass.moved;
    pass_state.over = true;
}

EventHandler::Pass EventHandler::process_existing_files()
{
    begin_pass();
    continue_pass();
    return pass;
}

// Reports a failure of one file of a pass. A program database that stays locked stops the pass
// there (true): every later file would wait for the lock in vain, and keep a quit waiting with it.
bool EventHandler::stop_pass(const Path &src_path, const std::exception &failure)
{
    const auto *database = dynamic_cast<const DatabaseError *>(&failure);
    const QString reason = QString::fromUtf8(failure.what());
    if (!database || !database->locked()) {
        DiagnosticLog::error(QStringLiteral("Error processing existing file %1: %2").arg(src_path.shown(), reason));
        return false;
    }
    pass.stopped = QStringLiteral("the program database stayed locked");
    DiagnosticLog::error(QStringLiteral("The sort pass stopped at %1: the program database stayed locked: %2")
                             .arg(src_path.shown(), reason));
    return true;
}

void EventHandler::report_info(const QString &message)
{
    DiagnosticLog::info(message);
    create_log_entry(message);
}

void EventHandler::report_error(const QString &message)
{
    DiagnosticLog::error(message);
    create_log_entry(message);
}
