#include "sorting/EventHandler.h"

#include "app/DiagnosticLog.h"
#include "app/Locations.h"
#include "sorting/FileAccessError.h"
#include "sorting/SafeMove.h"
#include "store/Database.h"
#include "store/Log.h"

#include <QFile>
#include <QMutexLocker>
#include <QStringList>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path native_path(const QString &path)
{
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString qt_path(const fs::path &path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
#endif
}

QString describe(const std::error_code &failure)
{
    return QString::fromLocal8Bit(failure.message().c_str());
}

bool is_separator(QChar c)
{
#ifdef Q_OS_WIN
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
#else
    return c == QLatin1Char('/');
#endif
}

int last_separator(const QString &path)
{
    int position = path.size() - 1;
    while (position >= 0 && !is_separator(path.at(position)))
        --position;
    return position;
}

// Position of the dot that begins the extension of the last path component, or -1. The last dot
// begins an extension only if some character other than a dot comes before it in the name, so
// "notes", ".profile" and "..x" have none, while "memo." has the empty one.
int extension_dot(const QString &path)
{
    const int name_start = last_separator(path) + 1;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    for (int i = name_start; i < dot; ++i) {
        if (path.at(i) != QLatin1Char('.'))
            return dot;
    }
    return -1;
}

bool occupied(const QString &path)
{
    std::error_code failure;
    return fs::exists(fs::symlink_status(native_path(path), failure));
}

// The target itself if nothing lies there, else the first free "{base}_{i}{extension}".
QString free_target(const QString &target)
{
    if (!occupied(target))
        return target;
    const int dot = extension_dot(target);
    const QString base = dot < 0 ? target : target.left(dot);
    const QString extension = dot < 0 ? QString() : target.mid(dot);
    for (qint64 i = 1;; ++i) {
        const QString candidate = base + QLatin1Char('_') + QString::number(i) + extension;
        if (!occupied(candidate))
            return candidate;
    }
}

// The path without its last component and the separators before it (a root keeps its own).
QString parent_of(const QString &path)
{
    const int end = last_separator(path);
    if (end < 0)
        return QString();
    int keep = end;
    while (keep > 0 && is_separator(path.at(keep - 1)))
        --keep;
    return keep == 0 ? path.left(end + 1) : path.left(keep);
}

// The entry names of `folder`, in the order the platform lists them.
// The names of the regular files (links to files included) lying directly in the folder, in the
// order the folder lists them. The listing's own entry types serve, so only links cost a lookup.
bool list_regular_files(const QString &folder, QStringList *names, QString *error)
{
    std::error_code failure;
    for (fs::directory_iterator entry(native_path(folder), failure), end; !failure && entry != end;
         entry.increment(failure)) {
        std::error_code not_a_file;
        if (entry->is_regular_file(not_a_file))
            names->append(qt_path(entry->path().filename()));
    }
    if (failure)
        *error = describe(failure);
    return !failure;
}

}  // namespace

EventHandler::EventHandler(const QString &desktop_path, std::function<void()> logs_updated_signal, QObject *parent)
    : QObject(parent), desktop_path(desktop_path), logs_updated_signal(std::move(logs_updated_signal))
{
    connect(&timer, &QTimer::timeout, this, &EventHandler::check_buffer);
    timer.start(1000);
    DiagnosticLog::debug(QStringLiteral("Timer started with interval 1000 ms."));
    DiagnosticLog::info(QStringLiteral("EventHandler initialized with desktop path: %1").arg(desktop_path));
}

void EventHandler::on_any_event(const FileSystemEvent &event)
{
    if (event.is_directory)
        return;
    const QString src_path = QString::fromStdString(event.src_path);
    if (event.event_type != "moved") {
        record(src_path, QString::fromStdString(event.event_type));
        return;
    }
    // A move takes the file away from its old path and brings it to its new one: the old path is
    // buffered as a deletion, and the file is sorted under its new path.
    if (!src_path.isEmpty())
        record(src_path, QStringLiteral("deleted"));
    if (!event.dest_path.empty())
        record(QString::fromStdString(event.dest_path), QStringLiteral("moved"));
}

void EventHandler::record(const QString &path, const QString &event_type)
{
    if (parent_of(path) != desktop_path) {
        DiagnosticLog::debug(QStringLiteral("Ignored event for file in subdirectory: %1").arg(path));
        return;
    }
    {
        QMutexLocker locker(&buffer_lock);
        buffer.set(path, event_type);
    }
    DiagnosticLog::debug(QStringLiteral("Buffered event: %1 for file: %2").arg(event_type, path));
    if (logs_updated_signal)
        logs_updated_signal();
}

void EventHandler::on_overflow()
{
    DiagnosticLog::error(QStringLiteral("Change notifications for %1 were lost; every file lying in it is buffered "
                                        "again as modified.")
                             .arg(desktop_path));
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
    for (const auto &[path, event_type] : buffered()) {
        DiagnosticLog::debug(QStringLiteral("Found buffered event: %1 for file: %2. Processing...").arg(event_type, path));
        try {
            if (event_type == QLatin1String("created") || event_type == QLatin1String("moved")
                || event_type == QLatin1String("modified")) {
                DiagnosticLog::debug(QStringLiteral("Processing event: %1 for file: %2").arg(event_type, path));
                sort_file(path);
            } else {
                DiagnosticLog::debug(QStringLiteral("Event type %1 for file: %2 is not handled.").arg(event_type, path));
            }
        } catch (const std::exception &e) {
            // Kept for the next drain.
            DiagnosticLog::error(
                QStringLiteral("Error processing event for file %1: %2").arg(path, QString::fromUtf8(e.what())));
            continue;
        }
        QMutexLocker locker(&buffer_lock);
        buffer.remove(path);
    }
}

QVector<QPair<QString, QString>> EventHandler::buffered() const
{
    QMutexLocker locker(&buffer_lock);
    return buffer.entries();
}

void EventHandler::sort_file(const QString &src_path)
{
    DiagnosticLog::info(QStringLiteral("Attempting to sort file: %1").arg(src_path));
    const QString file_name = src_path.mid(last_separator(src_path) + 1);
    const int dot = extension_dot(file_name);
    const QString file_extension = dot < 0 ? QString() : file_name.mid(dot + 1).toLower();

    std::error_code failure;
    const auto size = fs::file_size(native_path(src_path), failure);
    if (failure)
        throw FileAccessError(QStringLiteral("Cannot read the size of %1: %2").arg(src_path, describe(failure)));
    Log::create(QStringLiteral("File Sorted"), QStringLiteral("File %1 sorted.").arg(src_path), qint64(size));

    for (const SortingRule &rule : enabled_rules()) {
        const QRegularExpression *expression = nullptr;
        if (rule.keyword != QLatin1String("*")) {
            expression = &compiled(rule.keyword);
            if (!expression->isValid()) {
                report_error(QStringLiteral("Regex error with keyword %1 for file %2: %3")
                                 .arg(rule.keyword, src_path, expression->errorString()));
                continue;
            }
        }
        if (rule.file_type != file_extension && rule.file_type != QLatin1String("all"))
            continue;
        // The name is searched only once the cheaper type test has passed.
        if (expression && !expression->match(file_name).hasMatch())
            continue;
        move_by_rule(rule, src_path, file_name);
        return;
    }
}

void EventHandler::move_by_rule(const SortingRule &rule, const QString &src_path, const QString &file_name)
{
    const QString &destination = rule.destination;
    std::error_code failure;
    if (!fs::exists(native_path(destination), failure)) {
        failure.clear();
        fs::create_directories(native_path(destination), failure);
        if (failure) {
            report_error(QStringLiteral("Failed to create destination directory: %1. Error: %2")
                             .arg(destination, describe(failure)));
            return;
        }
        report_info(QStringLiteral("Created destination directory: %1").arg(destination));
    }

    const QString destination_path = free_target(Locations::join(destination, file_name));
    QString move_error;
    if (SafeMove::move_file(src_path, destination_path, &move_error))
        report_info(QStringLiteral("Successfully moved %1 to %2").arg(src_path, destination_path));
    else
        report_error(QStringLiteral("Failed to move %1 to %2. Error: %3").arg(src_path, destination_path, move_error));
}

void EventHandler::create_log_entry(const QString &message)
{
    Log::create(QStringLiteral("File Sorting Activity"), message);
    if (logs_updated_signal)
        logs_updated_signal();
}

void EventHandler::process_existing_files()
{
    // The names are taken once, so files that arrive during the pass wait for the next one.
    QStringList names;
    QString error;
    if (!list_regular_files(desktop_path, &names, &error)) {
        report_error(QStringLiteral("Failed to list watch folder: %1. Error: %2").arg(desktop_path, error));
        return;
    }

    for (const QString &name : names) {
        const QString src_path = Locations::join(desktop_path, name);
        try {
            sort_file(src_path);
        } catch (const std::exception &e) {
            DiagnosticLog::error(
                QStringLiteral("Error processing existing file %1: %2").arg(src_path, QString::fromUtf8(e.what())));
        }
    }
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
// rule commands on the GUI thread) has committed since the last file, so every change to them
// takes effect from the next file on; this thread never writes rules itself.
const QVector<SortingRule> &EventHandler::enabled_rules()
{
    if (Database::changed_elsewhere() || !rules_read) {
        rules = SortingRule::enabled_by_priority();
        rules_read = true;
    }
    return rules;
}

const QRegularExpression &EventHandler::compiled(const QString &keyword)
{
    auto found = expressions.find(keyword);
    if (found == expressions.end()) {
        // Case-insensitive for every letter: Qt always matches in Unicode (UTF) mode.
        QRegularExpression expression(keyword, QRegularExpression::CaseInsensitiveOption);
        if (expression.isValid())
            expression.optimize();
        found = expressions.insert(keyword, expression);
    }
    return found.value();
}
