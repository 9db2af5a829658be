#include "sorting/EventHandler.h"

#include "app/Config.h"
#include "app/DiagnosticLog.h"
#include "app/FilePath.h"
#include "app/Folders.h"
#include "app/Locations.h"
#include "sorting/FileAccessError.h"
#include "sorting/SafeMove.h"
#include "store/Database.h"
#include "store/Log.h"

#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <filesystem>

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using FilePath::shown;

namespace {

qint64 now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString describe(const std::error_code &failure)
{
    return QString::fromLocal8Bit(failure.message().c_str());
}

bool occupied(const QString &path)
{
    std::error_code failure;
    return fs::exists(fs::symlink_status(FilePath::to_fs(path), failure));
}

// The target in `destination` if nothing lies there, else the first free "{base}_{i}{extension}".
// A base is shortened, whole characters at a time, when the name would exceed the file system's
// limit on names.
QString free_target(const QString &destination, const QString &file_name)
{
    const QString target = Locations::join(destination, file_name);
    if (!occupied(target))
        return target;
    const int dot = FilePath::extension_dot(file_name);
    const QString base = dot < 0 ? file_name : file_name.left(dot);
    const QString extension = dot < 0 ? QString() : file_name.mid(dot);
    const int limit = SafeMove::name_limit(destination);
    for (qint64 i = 1;; ++i) {
        const QString suffix = QLatin1Char('_') + QString::number(i) + extension;
        QString name = base + suffix;
        if (FilePath::name_length(name) > limit)
            name = FilePath::shortened(base, limit - FilePath::name_length(suffix)) + suffix;
        const QString candidate = Locations::join(destination, name);
        if (!occupied(candidate))
            return candidate;
    }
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

bool is_sortable(const QString &event_type)
{
    return event_type == QLatin1String("created") || event_type == QLatin1String("moved")
        || event_type == QLatin1String("modified");
}

}  // namespace

EventHandler::EventHandler(const QString &desktop_path, std::function<void()> logs_updated_signal, QObject *parent)
    : QObject(parent)
    , desktop_path(desktop_path)
    , logs_updated_signal(std::move(logs_updated_signal))
    , settle_ms(Config::instance().settle_ms())
    , unfinished(Config::instance().ignore_patterns())
{
    connect(&timer, &QTimer::timeout, this, &EventHandler::check_buffer);
    timer.start(1000);
    DiagnosticLog::debug(QStringLiteral("Timer started with interval 1000 ms."));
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
    {
        QMutexLocker locker(&buffer_lock);
        buffer.set(path, event_type, now_ms());
    }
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

void EventHandler::check_buffer()
{
    DiagnosticLog::debug(QStringLiteral("Timer triggered. Checking buffer for events to process."));
    const qint64 now = now_ms();
    for (const BufferedEvent &event : buffered())
        drain_one(event, now);
}

// One buffered file: dropped when it can't or mustn't be sorted, kept while it may still change
// or another program writes it, sorted otherwise. A kept file is reported once, not every drain.
void EventHandler::drain_one(const BufferedEvent &event, qint64 now)
{
    const QString &path = event.path;
    if (!is_sortable(event.event_type)) {
        DiagnosticLog::debug(
            QStringLiteral("Found buffered event: %1 for file: %2. Processing...").arg(event.event_type, shown(path)));
        DiagnosticLog::debug(
            QStringLiteral("Event type %1 for file: %2 is not handled.").arg(event.event_type, shown(path)));
        drop(path);
        return;
    }

    // Quiet: no notification and no change of size or time for the settle time. The size and time
    // catch writes that no notification reported.
    Waiting &state = waiting[path];
    const FileState file = state_of(path);
    if (file.regular) {
        if (state.seen && (state.size != file.size || state.modified != file.modified))
            state.changed_ms = now;
        state.seen = true;
        state.size = file.size;
        state.modified = file.modified;
    }
    if (now - std::max(event.last_event_ms, state.changed_ms) < settle_ms)
        return;

    switch (const HoldBack reason = hold_back(path, file, true)) {
    case HoldBack::None: break;
    case HoldBack::Busy: report_once(state, hold_back_text(reason, path), DiagnosticLog::info); return;
    case HoldBack::Gone:
    case HoldBack::Unfinished:
        DiagnosticLog::debug(hold_back_text(reason, path));
        drop(path);
        return;
    case HoldBack::NotRegular:
    case HoldBack::Placeholder:
        DiagnosticLog::info(hold_back_text(reason, path));
        drop(path);
        return;
    }

    DiagnosticLog::debug(
        QStringLiteral("Found buffered event: %1 for file: %2. Processing...").arg(event.event_type, shown(path)));
    DiagnosticLog::debug(QStringLiteral("Processing event: %1 for file: %2").arg(event.event_type, shown(path)));
    try {
        if (sort_file(path) == Outcome::Busy) {
            state.reported = hold_back_text(HoldBack::Busy, path);  // sort_file wrote it
            return;
        }
    } catch (const std::exception &e) {
        const QString message =
            QStringLiteral("Error processing event for file %1: %2").arg(shown(path), QString::fromUtf8(e.what()));
        if (state_of(path).regular) {
            report_once(state, message, DiagnosticLog::error);  // a lock that may pass: tried again
            return;
        }
        DiagnosticLog::error(message);
    }
    drop(path);
}

void EventHandler::drop(const QString &path)
{
    {
        QMutexLocker locker(&buffer_lock);
        buffer.remove(path);
    }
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
    QMutexLocker locker(&buffer_lock);
    return buffer.entries();
}

EventHandler::FileState EventHandler::state_of(const QString &path)
{
    FileState state;
#ifdef Q_OS_WIN
    const fs::path native = FilePath::to_fs(path);
    std::error_code failure;
    const fs::file_status status = fs::status(native, failure);
    state.exists = fs::exists(status) || fs::exists(fs::symlink_status(native, failure));
    state.regular = fs::is_regular_file(status);
    if (state.regular) {
        state.size = qint64(fs::file_size(native, failure));
        state.modified = qint64(fs::last_write_time(native, failure).time_since_epoch().count());
    }
#else
    // One call where a sort pass over many files makes it for each.
    const QByteArray native = FilePath::to_native(path);
    struct stat status;
    if (::stat(native.constData(), &status) != 0) {
        state.exists = errno != ENOENT || ::lstat(native.constData(), &status) == 0;  // a dangling link
        return state;
    }
    state.exists = true;
    state.regular = S_ISREG(status.st_mode);
    state.size = qint64(status.st_size);
    state.modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
#endif
    return state;
}

EventHandler::HoldBack EventHandler::hold_back(const QString &path, const FileState &file, bool ask_writers) const
{
    if (!file.exists)
        return HoldBack::Gone;
    if (!file.regular)
        return HoldBack::NotRegular;
    if (unfinished.is_unfinished_name(FilePath::file_name(path)))
        return HoldBack::Unfinished;
    if (unfinished.is_placeholder(path, file.size))
        return HoldBack::Placeholder;
    if (ask_writers && SafeMove::being_written(path))
        return HoldBack::Busy;
    return HoldBack::None;
}

QString EventHandler::hold_back_text(HoldBack reason, const QString &path) const
{
    switch (reason) {
    case HoldBack::Gone: return QStringLiteral("File %1 is gone; it is not sorted.").arg(shown(path));
    case HoldBack::NotRegular: return QStringLiteral("%1 is not a regular file; it is not sorted.").arg(shown(path));
    case HoldBack::Unfinished:
        return QStringLiteral("File %1 is not finished yet (a partial download or a lock file); it is not sorted.")
            .arg(shown(path));
    case HoldBack::Placeholder:
        return QStringLiteral("File %1 is an empty placeholder for a download in progress; it is not sorted.")
            .arg(shown(path));
    case HoldBack::Busy:
        return QStringLiteral("File %1 is still being written by another program; it is left where it is for now.")
            .arg(shown(path));
    case HoldBack::None: break;
    }
    return QString();
}

EventHandler::Outcome EventHandler::sort_file(const QString &src_path)
{
    DiagnosticLog::info(QStringLiteral("Attempting to sort file: %1").arg(shown(src_path)));
    const QString file_name = FilePath::file_name(src_path);
    // Names and keywords are compared in one Unicode form: some file systems and archive tools
    // store "é" as "e" and a combining accent.
    const QString matched_name = file_name.normalized(QString::NormalizationForm_C);
    const QString file_extension = FilePath::extension(matched_name);

    std::error_code failure;
    const auto size = fs::file_size(FilePath::to_fs(src_path), failure);
    if (failure)
        throw FileAccessError(QStringLiteral("Cannot read the size of %1: %2").arg(shown(src_path), describe(failure)));
    Log::create(QStringLiteral("File Sorted"), QStringLiteral("File %1 sorted.").arg(shown(src_path)), qint64(size));

    for (const SortingRule &rule : enabled_rules()) {
        const QRegularExpression *expression = nullptr;
        if (rule.keyword != QLatin1String("*")) {
            expression = &compiled(rule.keyword);
            if (!expression->isValid()) {
                report_error(QStringLiteral("Regex error with keyword %1 for file %2: %3")
                                 .arg(rule.keyword, shown(src_path), expression->errorString()));
                continue;
            }
        }
        if (rule.file_type != file_extension && rule.file_type != QLatin1String("all"))
            continue;
        // The name is searched only once the cheaper type test has passed.
        if (expression && !expression->match(matched_name).hasMatch())
            continue;
        return move_by_rule(rule, src_path, file_name);
    }
    return Outcome::Done;
}

EventHandler::Outcome EventHandler::move_by_rule(const SortingRule &rule, const QString &src_path,
                                                 const QString &file_name)
{
    const QString &destination = rule.destination;
    // A relative path would be taken from the program's working folder, which the user never chose.
    if (!destination.isEmpty() && !FilePath::is_absolute(destination)) {
        report_error(QStringLiteral("Failed to move %1 to %2. Error: The destination folder is not an absolute path")
                         .arg(shown(src_path), destination));
        return Outcome::Done;
    }
    std::error_code failure;
    if (!fs::exists(FilePath::to_fs(destination), failure)) {
        QString reason;
        if (!Folders::make_path(destination, &reason)) {
            report_error(
                QStringLiteral("Failed to create destination directory: %1. Error: %2").arg(destination, reason));
            return Outcome::Done;
        }
        report_info(QStringLiteral("Created destination directory: %1").arg(destination));
    }
    // Moving a file into the folder it lies in would only rename it, again at every change.
    if (is_watch_folder(destination)) {
        report_info(QStringLiteral("File %1 already lies in its destination folder %2; it stays where it is.")
                        .arg(shown(src_path), destination));
        return Outcome::Done;
    }

    const QString destination_path = free_target(destination, file_name);
    const SafeMove::Result moved = SafeMove::move_file(src_path, destination_path);
    switch (moved.outcome) {
    case SafeMove::Outcome::Moved: record_move(src_path, destination_path); return Outcome::Moved;
    case SafeMove::Outcome::Busy: DiagnosticLog::info(hold_back_text(HoldBack::Busy, src_path)); return Outcome::Busy;
    case SafeMove::Outcome::Failed:
        report_error(QStringLiteral("Failed to move %1 to %2. Error: %3")
                         .arg(shown(src_path), shown(destination_path), moved.error));
        break;
    }
    return Outcome::Done;
}

// Whether a destination is the watch folder itself, under any name. Asked once per destination
// and run; the first time, the leftovers of an interrupted earlier move are removed from it.
bool EventHandler::is_watch_folder(const QString &destination)
{
    auto known = destinations.constFind(destination);
    if (known == destinations.constEnd()) {
        std::error_code failure;
        const bool same = fs::equivalent(FilePath::to_fs(destination), FilePath::to_fs(desktop_path), failure);
        if (!same) {
            for (const QString &leftover : SafeMove::remove_leftovers(destination))
                DiagnosticLog::info(
                    QStringLiteral("Removed a temporary copy left by an interrupted move: %1").arg(shown(leftover)));
        }
        known = destinations.insert(destination, same);
    }
    return known.value();
}

// The file has moved, so its entry must be written: a lock on the program database is waited
// out, for as long as the run goes on.
void EventHandler::record_move(const QString &src_path, const QString &destination_path)
{
    const QString message = QStringLiteral("Successfully moved %1 to %2").arg(shown(src_path), shown(destination_path));
    DiagnosticLog::info(message);
    bool waiting_reported = false;
    for (;;) {
        try {
            create_log_entry(message);
            return;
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
        const QString src_path = Locations::join(desktop_path, name);
        try {
            // A file being written is left by its move, which holds the file against writers.
            const HoldBack reason = hold_back(src_path, state_of(src_path), false);
            if (reason != HoldBack::None)
                DiagnosticLog::info(hold_back_text(reason, src_path));
            else if (sort_file(src_path) == Outcome::Moved)
                ++pass.moved;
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

// The rules as they stand for this file. They are read again whenever another connection (the
// rule commands on the GUI thread) has committed since the last read, so every change to them
// takes effect from the next file on; this thread never writes rules itself. The version is kept
// only once a read has succeeded, so that a failed read is made again for the next file.
const QVector<SortingRule> &EventHandler::enabled_rules()
{
    const int version = Database::data_version();
    if (!rules_version || *rules_version != version) {
        rules = SortingRule::enabled_by_priority();
        rules_version = version;
    }
    return rules;
}

const QRegularExpression &EventHandler::compiled(const QString &keyword)
{
    auto found = expressions.find(keyword);
    if (found == expressions.end()) {
        // Case-insensitive for every letter: Qt always matches in Unicode (UTF) mode.
        QRegularExpression expression(keyword.normalized(QString::NormalizationForm_C),
                                      QRegularExpression::CaseInsensitiveOption);
        if (expression.isValid())
            expression.optimize();
        found = expressions.insert(keyword, expression);
    }
    return found.value();
}
