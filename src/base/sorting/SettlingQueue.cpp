#include "sorting/SettlingQueue.h"

#include "SafeMove.h"
#include "core/DiagnosticLog.h"
#include "sorting/ActionRunner.h"
#include "sorting/FolderListing.h"
#include "sorting/OutcomeJournal.h"
#include "sorting/SortPlanner.h"
#include "store/DatabaseError.h"

#include <algorithm>
#include <utility>

namespace {

// The folders as the watcher writes the paths below them.
QVector<Path> paths_of(const QStringList &folders)
{
    QVector<Path> paths;
    for (const QString &folder : folders)
        paths << Path::from_text(folder);
    return paths;
}

bool is_sortable(const QString &event_type)
{
    return event_type == QLatin1String("created") || event_type == QLatin1String("moved")
        || event_type == QLatin1String("modified");
}

}  // namespace

SettlingQueue::SettlingQueue(const QStringList &watch_folders, const SortRunOptions &options,
                             std::function<void()> logs_updated_signal, const Clock &clock, SortPlanner &planner,
                             ActionRunner &runner, OutcomeJournal &journal)
    : settle_ms(options.settings.settle_ms)
    , options(options)
    , logs_updated_signal(std::move(logs_updated_signal))
    , clock(clock)
    , planner(planner)
    , runner(runner)
    , journal(journal)
    , unfinished(options.settings.ignore_patterns)
    , folders(watch_folders)
    , watch_paths(paths_of(watch_folders))
{ }

void SettlingQueue::set_watch_folders(const QStringList &watch_folders)
{
    folders = watch_folders;
    watch_paths = paths_of(watch_folders);
    lost.clear();
    for (const BufferedEvent &event : buffer.entries()) {
        const auto lies_directly = [&event](const Path &folder) { return event.path.lies_directly_in(folder); };
        if (std::none_of(watch_paths.cbegin(), watch_paths.cend(), lies_directly))
            drop(event.path);
    }
    for (auto look = remote_looks.begin(); look != remote_looks.end();) {
        if (watch_paths.contains(look.key()))
            ++look;
        else
            look = remote_looks.erase(look);
    }
}

void SettlingQueue::on_event(const FileSystemEvent &event)
{
    const Path src_path = Path::from_native(event.src_path);
    if (event.is_directory) {
        const int folder = watch_paths.indexOf(src_path);
        if (folder >= 0 && !lost.contains(folders.at(folder))
            && (event.event_type == FileSystemEvent::Type::Deleted || event.event_type == FileSystemEvent::Type::Moved))
            lost << folders.at(folder);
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

QStringList SettlingQueue::take_lost_folders()
{
    return std::exchange(lost, {});
}

bool SettlingQueue::record(const Path &path, const QString &event_type)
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
    const qint64 now = clock.now_ms();
    buffer.set(path, event_type, now);
    check_at(now + settle_ms);
    DiagnosticLog::debug(QStringLiteral("Buffered event: %1 for file: %2").arg(event_type, path.shown()));
    if (logs_updated_signal)
        logs_updated_signal();
    return true;
}

void SettlingQueue::on_overflow()
{
    for (const QString &folder : qAsConst(folders)) {
        DiagnosticLog::error(QStringLiteral("Change notifications for %1 were lost; every file lying in it is "
                                            "buffered again as modified.")
                                 .arg(folder));
        buffer_folder_contents(folder);
    }
}

void SettlingQueue::buffer_folder_contents(const QString &folder)
{
    const Result<FolderListing> files = FolderListing::of(Path::from_text(folder));
    if (!files.ok()) {
        DiagnosticLog::error(
            QStringLiteral("Failed to list watch folder: %1. Error: %2").arg(folder, files.error().text()));
        return;
    }
    for (const Path &file : files.value().files)
        record(file, QStringLiteral("modified"));
}

int SettlingQueue::buffer_arrivals(const QString &folder, const QDateTime &since)
{
    const Result<FolderListing> files = FolderListing::of(Path::from_text(folder));
    if (!files.ok())
        return 0;  // whoever watches the folder reports it
    // Compared as ages, so that the file system's clock and the system's need not share an epoch.
    const qint64 ended_ms_ago = since.msecsTo(QDateTime::currentDateTimeUtc());
    int arrived = 0;
    for (const Path &file : files.value().files) {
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

QStringList SettlingQueue::remote_folders()
{
    QStringList remote;
    for (int folder = 0; folder < folders.size(); ++folder) {
        if (planner.file_system(watch_paths.at(folder)) == SafeMove::FileSystem::Remote)
            remote << folders.at(folder);
    }
    return remote;
}

void SettlingQueue::look_at_remote_folders()
{
    for (const QString &folder : remote_folders()) {
        const Path path = Path::from_text(folder);
        const Result<FolderListing> files = FolderListing::of(path);
        if (!files.ok())
            continue;  // a folder that is gone is the watcher's to report
        const auto last = remote_looks.constFind(path);
        const bool first = last == remote_looks.constEnd();
        QHash<Path, QPair<qint64, qint64>> found;
        for (const Path &file : files.value().files) {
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

void SettlingQueue::check_at(qint64 due_ms)
{
    if (next_check == 0 || due_ms < next_check)
        next_check = due_ms;
}

void SettlingQueue::check_buffer()
{
    DiagnosticLog::debug(QStringLiteral("Timer triggered. Checking buffer for events to process."));
    const qint64 now = clock.now_ms();
    next_check = 0;  // each file kept below says when it is due
    // What waits for the program database goes first; while it can't be written, nothing is moved.
    if (!journal.write(true))
        return;
    for (const BufferedEvent &event : buffered()) {
        // A stop ends the drain between two files; what is left goes with the run.
        if (!options.run_continues())
            return;
        if (!drain_one(event, now) || journal.waiting()) {
            check_at(now + recheck_ms);  // the program database stays locked: try again later
            return;
        }
    }
}

// One buffered file: dropped when it can't or mustn't be sorted, kept while it may still change,
// another program writes it, an editor has it open or its destination may yet take it, sorted
// otherwise. A kept file is reported once, not every drain. False when the drain must end here:
// the program database stays locked, so every later file would wait for it in vain.
bool SettlingQueue::drain_one(const BufferedEvent &event, qint64 now)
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
        switch (runner.sort(path, &state.reported, state.failed_tries > 0)) {
        case ActionRunner::Outcome::Busy:
            state.reported = planner.hold_back_text(SortPlanner::HoldBack::Busy, path);  // sort wrote it
            check_at(now + recheck_ms);
            return true;
        case ActionRunner::Outcome::Retry:
            retry_later(state, now);
            check_at(state.retry_ms);
            return true;
        case ActionRunner::Outcome::Moved:
            if (state.failed_tries > 0)
                DiagnosticLog::info(
                    QStringLiteral("File %1 is sorted now; the failure that kept it in place has passed.")
                        .arg(path.shown()));
            break;
        case ActionRunner::Outcome::Done: break;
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
void SettlingQueue::retry_later(Waiting &state, qint64 now)
{
    ++state.failed_tries;
    state.failed_ms = now;
    state.retry_ms =
        now + options.retry_delays_ms[size_t(std::min(state.failed_tries, int(options.retry_delays_ms.size())) - 1)];
}

void SettlingQueue::drop(const Path &path)
{
    buffer.remove(path);
    waiting.remove(path);
}

void SettlingQueue::report_once(Waiting &state, const QString &message, void (*write)(const QString &))
{
    if (state.reported == message)
        return;
    write(message);
    state.reported = message;
}

QDateTime SettlingQueue::unsorted_since() const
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
