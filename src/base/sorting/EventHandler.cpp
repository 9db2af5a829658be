#include "sorting/EventHandler.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "core/FilePath.h"
#include "core/Folders.h"
#include "core/Locations.h"
#include "plugins/SorterPlugins.h"
#include "sorting/FileAccessError.h"
#include "SafeMove.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/MoveIntent.h"
#include "store/MoveJournal.h"
#include "store/Transaction.h"

#include <QDateTime>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;
using FilePath::shown;

namespace {

QString describe(const std::error_code &failure)
{
    return QString::fromLocal8Bit(failure.message().c_str());
}

// The names of the regular files (links to files included) lying directly in the folder, in the
// order the folder lists them. The listing's own entry types serve, so only links cost a lookup.
bool list_regular_files(const QString &folder, QStringList *names, QString *error)
{
    std::error_code failure;
    for (fs::directory_iterator entry(FilePath::to_fs(folder), failure), end; !failure && entry != end;
         entry.increment(failure)) {
        std::error_code not_a_file;
        if (entry->is_regular_file(not_a_file))
            names->append(FilePath::from_fs(entry->path().filename()));
    }
    if (failure)
        *error = describe(failure);
    return !failure;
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

// The outermost of the folders that making `folder` with its parents creates.
QString outermost_missing(const QString &folder)
{
    std::error_code failure;
    fs::path outermost = FilePath::to_fs(folder);
    for (fs::path parent = outermost.parent_path();
         !parent.empty() && !fs::exists(parent, failure) && parent != parent.parent_path();
         parent = parent.parent_path())
        outermost = parent;
    return FilePath::from_fs(outermost);
}

bool is_sortable(const QString &event_type)
{
    return event_type == QLatin1String("created") || event_type == QLatin1String("moved")
        || event_type == QLatin1String("modified");
}

}  // namespace

EventHandler::EventHandler(const QString &desktop_path, std::function<void()> logs_updated_signal,
                           const SorterPlugins *sorter_plugins, QObject *parent)
    : QObject(parent)
    , desktop_path(desktop_path)
    , logs_updated_signal(std::move(logs_updated_signal))
    , sorter_plugins(sorter_plugins)
    , settle_ms(Config::instance().settle_ms())
    , run_id(next_run_id())
    , unfinished(Config::instance().ignore_patterns())
    , planner(desktop_path)
{
    DiagnosticLog::info(QStringLiteral("EventHandler initialized with desktop path: %1").arg(desktop_path));
}

void EventHandler::on_any_event(const FileSystemEvent &event)
{
    const QString src_path = FilePath::from_native(QByteArray::fromStdString(event.src_path));
    if (event.is_directory) {
        if (src_path == desktop_path && (event.event_type == "deleted" || event.event_type == "moved"))
            watch_folder_lost = true;
        return;
    }
    if (event.event_type != "moved") {
        record(src_path, QString::fromStdString(event.event_type));
        return;
    }
    // A move takes the file away from its old path and brings it to its new one: the old path is
    // buffered as a deletion, and the file is sorted under its new path.
    if (!src_path.isEmpty())
        record(src_path, QStringLiteral("deleted"));
    if (!event.dest_path.empty())
        record(FilePath::from_native(QByteArray::fromStdString(event.dest_path)), QStringLiteral("moved"));
}

void EventHandler::record(const QString &path, const QString &event_type)
{
    if (!FilePath::lies_directly_in(path, desktop_path)) {
        DiagnosticLog::debug(QStringLiteral("Ignored event for file in subdirectory: %1").arg(shown(path)));
        return;
    }
    // A partial download or a lock file changes with every write until it is renamed or gone.
    if (unfinished.is_unfinished_name(FilePath::file_name(path))) {
        DiagnosticLog::debug(QStringLiteral("Ignored event for unfinished file: %1").arg(shown(path)));
        return;
    }
    const qint64 now = now_ms();
    buffer.set(path, event_type, now);
    check_at(now + settle_ms);
    DiagnosticLog::debug(QStringLiteral("Buffered event: %1 for file: %2").arg(event_type, shown(path)));
    if (logs_updated_signal)
        logs_updated_signal();
}

void EventHandler::on_overflow()
{
    DiagnosticLog::error(QStringLiteral("Change notifications for %1 were lost; every file lying in it is buffered "
                                        "again as modified.")
                             .arg(desktop_path));
    buffer_folder_contents();
}

void EventHandler::buffer_folder_contents()
{
    QStringList names;
    QString error;
    if (!list_regular_files(desktop_path, &names, &error)) {
        DiagnosticLog::error(QStringLiteral("Failed to list watch folder: %1. Error: %2").arg(desktop_path, error));
        return;
    }
    for (const QString &name : names)
        record(Locations::join(desktop_path, name), QStringLiteral("modified"));
}

qint64 EventHandler::now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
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
    for (const BufferedEvent &event : buffered()) {
        // A stop ends the drain between two files; what is left goes with the run.
        if (!run_continues())
            return;
        if (!drain_one(event, now)) {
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
    const QString &path = event.path;
    if (!is_sortable(event.event_type)) {
        DiagnosticLog::debug(
            QStringLiteral("Found buffered event: %1 for file: %2. Processing...").arg(event.event_type, shown(path)));
        DiagnosticLog::debug(
            QStringLiteral("Event type %1 for file: %2 is not handled.").arg(event.event_type, shown(path)));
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
    if (now - last_change_ms < settle_ms) {
        check_at(last_change_ms + settle_ms);
        return true;
    }
    // After a failure that may pass, the next try waits for its time, unless the file has changed.
    const bool changed_since_failure = last_change_ms > state.failed_ms;
    if (state.failed_tries > 0 && now < state.retry_ms && !changed_since_failure) {
        check_at(state.retry_ms);
        return true;
    }

    switch (const SortPlanner::HoldBack reason = planner.hold_back(path, file, true)) {
    case SortPlanner::HoldBack::None: break;
    case SortPlanner::HoldBack::OpenInEditor:
    case SortPlanner::HoldBack::Busy:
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
        QStringLiteral("Found buffered event: %1 for file: %2. Processing...").arg(event.event_type, shown(path)));
    DiagnosticLog::debug(QStringLiteral("Processing event: %1 for file: %2").arg(event.event_type, shown(path)));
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
                        .arg(shown(path)));
            break;
        case Outcome::Done: break;
        }
    } catch (const std::exception &e) {
        const QString message =
            QStringLiteral("Error processing event for file %1: %2").arg(shown(path), QString::fromUtf8(e.what()));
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

void EventHandler::drop(const QString &path)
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

EventHandler::Outcome EventHandler::sort_file(const QString &src_path)
{
    return sort(src_path, nullptr, false);
}

EventHandler::Outcome EventHandler::sort(const QString &src_path, QString *reported, bool again)
{
    DiagnosticLog::info(QStringLiteral("Attempting to sort file: %1").arg(shown(src_path)));
    if (sorter_plugins)
        sorter_plugins->file_detected(src_path);
    std::error_code failure;
    const auto size = fs::file_size(FilePath::to_fs(src_path), failure);
    if (failure)
        throw FileAccessError(QStringLiteral("Cannot read the size of %1: %2").arg(shown(src_path), describe(failure)));
    const SortDecision decision = planner.decide(src_path);
    const qint64 intent_id = record_examined(src_path, qint64(size), decision, again);
    try {
        for (const QString &error : decision.keyword_errors)
            report_error(error);
        if (decision.verdict == SortDecision::Verdict::NoRule)
            return Outcome::Done;
        return carry_out(decision, src_path, intent_id, reported);
    } catch (const std::exception &) {
        // A failure before the move began, or after its outcome was written: the intent goes.
        if (intent_id != 0)
            MoveIntent::finish(intent_id);
        throw;
    }
}

// The "File Sorted" entry (not repeated when the file is tried `again`) and, for a move, the
// move's intent, journaled before the move begins so that a move cut off by a crash is finished
// or undone at the next start. One transaction for both costs the sort no commit of its own.
// Returns the intent's id, 0 when there is none.
qint64 EventHandler::record_examined(const QString &src_path, qint64 size, const SortDecision &decision, bool again)
{
    const bool moves = decision.verdict == SortDecision::Verdict::Move;
    if (again && !moves)
        return 0;
    Transaction transaction(Database::connection());
    if (!again)
        Log::create(QStringLiteral("File Sorted"), QStringLiteral("File %1 sorted.").arg(shown(src_path)), size);
    qint64 intent_id = 0;
    if (moves) {
        const QString &destination = decision.rule.destination;
        const QString created_folder =
            decision.creates_destination ? outermost_missing(destination) : created_folders.value(destination);
        intent_id = MoveIntent::begin_sort(run_id, src_path, decision.target, created_folder).id;
    }
    transaction.commit();
    return intent_id;
}

EventHandler::Outcome EventHandler::carry_out(const SortDecision &decision, const QString &src_path, qint64 intent_id,
                                              QString *reported)
{
    const QString &destination = decision.rule.destination;
    if (decision.verdict == SortDecision::Verdict::RelativeDestination) {
        report_error(QStringLiteral("Failed to move %1 to %2. Error: The destination folder is not an absolute path")
                         .arg(shown(src_path), destination));
        return Outcome::Done;
    }
    if (decision.creates_destination) {
        const QString outermost = outermost_missing(destination);
        QString reason;
        if (!Folders::make_path(destination, &reason)) {
            MoveIntent::finish(intent_id);
            report_failure(
                QStringLiteral("Failed to create destination directory: %1. Error: %2").arg(destination, reason),
                reported);
            return Outcome::Retry;
        }
        created_folders.insert(destination, outermost);
        report_info(QStringLiteral("Created destination directory: %1").arg(destination));
    }
    if (decision.verdict == SortDecision::Verdict::OwnFolder) {
        report_info(QStringLiteral("File %1 already lies in its destination folder %2; it stays where it is.")
                        .arg(shown(src_path), destination));
        return Outcome::Done;
    }
    const QString &destination_path = decision.target;
    if (!decision.target_problem.isEmpty()) {
        MoveIntent::finish(intent_id);
        report_error(QStringLiteral("Failed to move %1 to %2. Error: %3")
                         .arg(shown(src_path), shown(destination_path), decision.target_problem));
        return Outcome::Done;
    }
    remove_leftovers_once(destination);

    const SafeMove::Result moved = SafeMove::move_file(FilePath::to_fs(src_path), FilePath::to_fs(destination_path));
    switch (moved.outcome) {
    case SafeMove::Outcome::Moved:
        record_move(src_path, destination_path, created_folders.value(destination), intent_id);
        if (sorter_plugins)
            sorter_plugins->sort_rule_applied(destination_path, decision.rule);
        return Outcome::Moved;
    case SafeMove::Outcome::Busy:
        MoveIntent::finish(intent_id);
        DiagnosticLog::info(planner.hold_back_text(SortPlanner::HoldBack::Busy, src_path));
        return Outcome::Busy;
    case SafeMove::Outcome::Failed:
        MoveIntent::finish(intent_id);
        report_failure(QStringLiteral("Failed to move %1 to %2. Error: %3")
                           .arg(shown(src_path), shown(destination_path), QString::fromStdString(moved.error)),
                       reported);
        return moved.may_pass ? Outcome::Retry : Outcome::Done;
    }
    return Outcome::Done;
}

// A failure line, unless the same was written for this file before.
void EventHandler::report_failure(const QString &message, QString *reported)
{
    if (reported && *reported == message) {
        DiagnosticLog::debug(message);
        return;
    }
    report_error(message);
    if (reported)
        *reported = message;
}

// The first time a run moves into a destination, the leftovers of an interrupted earlier move
// are removed from it.
void EventHandler::remove_leftovers_once(const QString &destination)
{
    if (cleaned_destinations.contains(destination))
        return;
    for (const SafeMove::Path &leftover : SafeMove::remove_leftovers(FilePath::to_fs(destination)))
        DiagnosticLog::info(QStringLiteral("Removed a temporary copy left by an interrupted move: %1")
                                .arg(shown(FilePath::from_fs(leftover))));
    cleaned_destinations.insert(destination);
}

// The file has moved, so its entry must be written, and with it, in the same transaction, the
// journal row that lets the run be undone and the end of the move's intent: a lock on the program
// database is waited out, for as long as the run goes on.
void EventHandler::record_move(const QString &src_path, const QString &destination_path, const QString &created_folder,
                               qint64 intent_id)
{
    const QString message = QStringLiteral("Successfully moved %1 to %2").arg(shown(src_path), shown(destination_path));
    DiagnosticLog::info(message);
    const SortPlanner::FileState moved = SortPlanner::state_of(destination_path);
    bool waiting_reported = false;
    for (;;) {
        try {
            Transaction transaction(Database::connection());
            Log::create(QStringLiteral("File Sorting Activity"), message);
            MoveJournal::record(run_id, src_path, destination_path, moved.size, moved.modified, created_folder);
            MoveIntent::finish(intent_id);
            transaction.commit();
            break;
        } catch (const DatabaseError &error) {
            if (!run_continues()) {
                DiagnosticLog::error(QStringLiteral("The move of %1 to %2 is not in the activity log: sorting stopped "
                                                    "while it could not be written: %3")
                                         .arg(shown(src_path), shown(destination_path), error.text()));
                return;
            }
            if (!waiting_reported) {
                DiagnosticLog::error(QStringLiteral("The move of %1 to %2 can't be written to the activity log yet: "
                                                    "%3. Trying again.")
                                         .arg(shown(src_path), shown(destination_path), error.text()));
                waiting_reported = true;
            }
            QThread::msleep(500);
        }
    }
    if (logs_updated_signal)
        logs_updated_signal();
}

void EventHandler::create_log_entry(const QString &message)
{
    Log::create(QStringLiteral("File Sorting Activity"), message);
    if (logs_updated_signal)
        logs_updated_signal();
}

EventHandler::Pass EventHandler::process_existing_files()
{
    Pass pass;
    // The names are taken once, so files that arrive during the pass wait for the next one.
    QStringList names;
    QString error;
    if (!list_regular_files(desktop_path, &names, &error)) {
        pass.failure = QStringLiteral("Failed to list watch folder: %1. Error: %2").arg(desktop_path, error);
        report_error(pass.failure);
        return pass;
    }

    for (const QString &name : names) {
        if (!pass_continues()) {
            pass.stopped = QStringLiteral("sorting was stopped");
            break;
        }
        const QString src_path = Locations::join(desktop_path, name);
        try {
            // A file being written is left by its move, which holds the file against writers.
            const SortPlanner::HoldBack reason = planner.hold_back(src_path, SortPlanner::state_of(src_path), false);
            if (reason != SortPlanner::HoldBack::None)
                DiagnosticLog::info(planner.hold_back_text(reason, src_path));
            else if (sort_file(src_path) == Outcome::Moved)
                ++pass.moved;
        } catch (const DatabaseError &e) {
            if (!e.locked()) {
                DiagnosticLog::error(
                    QStringLiteral("Error processing existing file %1: %2").arg(shown(src_path), e.text()));
                continue;
            }
            // Every later file would wait for the lock in vain, and keep a quit waiting with it.
            pass.stopped = QStringLiteral("the program database stayed locked");
            DiagnosticLog::error(QStringLiteral("The sort pass stopped at %1: the program database stayed locked: %2")
                                     .arg(shown(src_path), e.text()));
            break;
        } catch (const std::exception &e) {
            DiagnosticLog::error(QStringLiteral("Error processing existing file %1: %2")
                                     .arg(shown(src_path), QString::fromUtf8(e.what())));
        }
    }
    pass.left = names.size() - pass.moved;
    return pass;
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
