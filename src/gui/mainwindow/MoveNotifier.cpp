/*
 * Turns the activity log's new File Sorting Activity entries into tray balloons while the `wanted`
 * predicate and the notify setting allow them. begin records the watched folders and the log's
 * largest id; activity arms a single-shot timer; report runs when it fires and reads every entry
 * past that id. A move counts when its source lies directly in a watched folder, judged from the
 * entry's outcome record when that matches the message, else from the message text. Failures are
 * shown first, as a warning, and counted moves build up across turns until a summary is shown.
 */
#include "mainwindow/MoveNotifier.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "core/Error.h"
#include "sorting/OutcomeText.h"
#include "store/Log.h"
#include "store/OutcomeRecord.h"

#include <QDir>
#include <QSystemTrayIcon>

namespace {
const QString moved_prefix = QStringLiteral("Successfully moved ");
const QString failed_prefix = QStringLiteral("Failed to move ");
}  // namespace

MoveNotifier::MoveNotifier(QSystemTrayIcon *tray, std::function<bool()> wanted, QObject *parent)
    : QObject(parent)
    , tray(tray)
    , wanted(std::move(wanted))
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &MoveNotifier::report);
}

void MoveNotifier::begin(const QStringList &folders)
{
    watch_folders = folders;
    try {
        last_id = Log::largest_id();
    } catch (const Error &failure) {
        // With -1, activity ignores every call until a later begin reads the log.
        last_id = -1;
        DiagnosticLog::error(QStringLiteral("Cannot read the activity log: ") + failure.text());
    }
}

void MoveNotifier::activity()
{
    // An armed timer already covers this burst, since report reads all entries past last_id at
    // once.
    if (last_id < 0 || timer.isActive())
        return;
    // A burst is gathered for a second, and summaries come no closer than the interval.
    const qint64 wait = since_shown.isValid() ? interval_ms - since_shown.elapsed() : 0;
    // Example: before any balloon, wait is 0 and the timer runs 1000 ms; after one, it runs for
    // what is left of interval_ms, and never less than 1000 ms.
    timer.start(int(qMax<qint64>(1000, wait)));
}

void MoveNotifier::report()
{
    QVector<Log> entries;
    try {
        entries = Log::titled_after(QStringLiteral("File Sorting Activity"), last_id);
    } catch (const Error &failure) {
        DiagnosticLog::error(QStringLiteral("Cannot read the activity log: ") + failure.text());
        return;
    }
    // last_id moves on before the wanted check, so entries read while notifying is unwanted are
    // dropped and never shown later.
    if (!entries.isEmpty())
        last_id = entries.last().id;
    if (!wanted() || !Config::instance().notify_moves()) {
        pending_names.clear();
        pending_moved = 0;
        return;
    }
    QVector<qint64> ids;
    for (const Log &entry : qAsConst(entries))
        ids.append(entry.id);
    QHash<qint64, OutcomeRecord> records;
    try {
        records = OutcomeRecord::of_entries(ids);
    } catch (const Error &failure) {
        DiagnosticLog::error(QStringLiteral("Cannot read the activity log: ") + failure.text());
    }
    QStringList failures;
    for (const Log &entry : entries) {
        const auto record = records.constFind(entry.id);
        // When no record matches the message, or reading the records failed, the message text is
        // parsed instead.
        const bool typed = record != records.constEnd() && OutcomeText::belongs_to(record.value(), entry.message);
        const QString name = typed ? moved_name(record.value()) : moved_name(entry.message);
        if (!name.isEmpty()) {
            ++pending_moved;
            // Two names are kept because summary shows no more than two.
            if (pending_names.size() < 2)
                pending_names.append(name);
        } else if (typed ? record->result == OutcomeRecord::Result::Failed : entry.message.startsWith(failed_prefix)) {
            failures.append(entry.message);
        }
    }
    const QString &title = Config::instance().program_name;
    if (!failures.isEmpty()) {
        // A failure is told on its own; the moves wait for the next turn.
        QString text = failures.first();
        if (failures.size() > 1)
            text += QStringLiteral("\n%1 more could not be moved; the Log tab lists them.").arg(failures.size() - 1);
        tray->showMessage(title, text, QSystemTrayIcon::Warning);
        since_shown.start();
        // Moves counted this turn and earlier wait a full interval_ms.
        if (pending_moved > 0)
            timer.start(interval_ms);
        return;
    }
    if (pending_moved == 0)
        return;
    tray->showMessage(title, summary(pending_names, pending_moved), QSystemTrayIcon::Information);
    since_shown.start();
    pending_names.clear();
    pending_moved = 0;
}

QString MoveNotifier::summary(const QStringList &names, int count)
{
    if (count == 1)
        return QStringLiteral("Sorted 1 file: %1.").arg(names.value(0));
    if (count == 2)
        return QStringLiteral("Sorted 2 files: %1 and %2.").arg(names.value(0), names.value(1));
    // Example: count 5 with names a and b gives "Sorted 5 files: a, b and 3 more."
    return QStringLiteral("Sorted %1 files: %2, %3 and %4 more.")
        .arg(count)
        .arg(names.value(0), names.value(1))
        .arg(count - 2);
}

QString MoveNotifier::moved_name(const OutcomeRecord &record) const
{
    if (record.result != OutcomeRecord::Result::Done)
        return QString();
    for (const QString &folder : watch_folders) {
        // Only a source directly in a watched folder counts, not one in a subfolder.
        if (record.source.lies_directly_in(Path::from_text(QDir::cleanPath(folder))))
            return record.source.file_name().shown();
    }
    return QString();
}

QString MoveNotifier::moved_name(const QString &message) const
{
    for (const QString &folder : watch_folders) {
        const QString name = moved_name(message, folder);
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

QString MoveNotifier::moved_name(const QString &message, const QString &folder)
{
    // "Successfully moved {folder}/{name} to {destination}": the name holds no separator, and
    // the destination is an absolute path, so the first " to " that a separator or a drive
    // follows ends the name.
    const QString source_start = moved_prefix + QDir::toNativeSeparators(QDir::cleanPath(folder));
    if (!message.startsWith(source_start))
        return QString();
    QString rest = message.mid(source_start.size());
    // A separator must follow, so folder /in does not match a file in /inbox.
    if (!rest.startsWith(QLatin1Char('/')) && !rest.startsWith(QLatin1Char('\\')))
        return QString();
    rest.remove(0, 1);
    // Example: rest "a to b.txt to /sorted/a to b.txt" finds " to " at 1, whose destination is not
    // absolute, then at 10, giving the absolute /sorted/a to b.txt and the name "a to b.txt"; a "
    // to " at 0 ends the loop with no name.
    for (int at = rest.indexOf(QLatin1String(" to ")); at > 0; at = rest.indexOf(QLatin1String(" to "), at + 1)) {
        const QString destination = rest.mid(at + 4);
        const QString name = rest.left(at);
        if (QDir::isAbsolutePath(destination) && !name.contains(QLatin1Char('/')) && !name.contains(QDir::separator()))
            return name;
    }
    return QString();
}
