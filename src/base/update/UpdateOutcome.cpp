/*
 * Carries the outcome of an update across the hand-off to the updater, through two files in the
 * updates folder. keep_record writes the new program record and the one currently stored as JSON,
 * then removes any old outcome; forget_record drops the record when no hand-off happens. At the
 * next start take_at_start reads and deletes the outcome file: on "done" it stores the new record
 * if this is the version it names; on anything else it sets the failure flag, drops the record,
 * puts the previous record back where needed, and returns the reason. failed_at_this_start only
 * reports that flag, so it means something only after take_at_start has run.
 */
#include "update/UpdateOutcome.h"

#include "core/DiagnosticLog.h"
#include "core/Error.h"
#include "core/Folders.h"
#include "core/Locations.h"
#include "suite/JsonValues.h"
#include "suite/SuiteDatabase.h"
#include "update/ProgramVersion.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace UpdateOutcome {

namespace {

// A kept file is a few hundred bytes; anything much larger was not written by us.
constexpr qint64 kLargestFile = 1 << 20;

// Set only by take_at_start on an outcome other than "done" and never cleared, so it holds for the
// rest of the process.
bool failed = false;

// Writes a key for every name ProgramInfo lists, with a null value where the record has none, so a
// kept object always has the full set of keys.
QJsonObject json_of(const ProgramInfo &record)
{
    QJsonObject object;
    for (const QString &name : ProgramInfo::member_names())
        object.insert(name, QJsonValue::fromVariant(record.value(name).value_or(QVariant())));
    return object;
}

// A missing "new" or "previous" key comes back from QJsonObject::value as undefined, not an
// object, and so gives no record.
std::optional<ProgramInfo> record_of(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    ProgramInfo record;
    for (const QString &name : ProgramInfo::member_names())
        record.members.append({name, JsonValues::to_variant(value.toObject().value(name))});
    return record;
}

QString version_of(const ProgramInfo &record)
{
    return ProgramInfo::text_of(record.value(QStringLiteral("version_number")).value_or(QVariant()));
}

// Empty on a file over 1 MiB or one that cannot be opened; a missing file has size 0 and fails at
// open. Empty bytes parse to an empty object, from which record_of finds no record.
QByteArray read(const QString &path)
{
    QFile file(path);
    if (file.size() > kLargestFile || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

}  // namespace

QString outcome_path()
{
    return Locations::join(Locations::updates_dir(), QStringLiteral("update_outcome.txt"));
}

QString record_path()
{
    return Locations::join(Locations::updates_dir(), QStringLiteral("update_record.json"));
}

Result<> keep_record(const ProgramInfo &new_info)
{
    // QSaveFile writes its temporary file in the target folder, so the folder must exist first.
    const Result<> folder = Folders::make_path(Locations::updates_dir());
    if (!folder.ok())
        return folder;
    // "new" is always kept; "previous" only when the database holds a record for the same program
    // name, and a database error just leaves it out.
    QJsonObject kept{{QStringLiteral("new"), json_of(new_info)}};
    try {
        const std::optional<ProgramInfo> stored = SuiteDatabase::fetch_program_info(
            ProgramInfo::text_of(new_info.value(QStringLiteral("program_name")).value_or(QVariant())));
        if (stored)
            kept.insert(QStringLiteral("previous"), json_of(*stored));
    } catch (const Error &reading) {
        // Without it only the undoing of a record stored by a crashing version is lost.
        DiagnosticLog::error(
            QStringLiteral("Suite database: reading the stored record failed: %1").arg(reading.text()));
    }
    // The content goes to a temporary file that commit renames into place, so a failed write
    // leaves an earlier record as it was.
    QSaveFile file(record_path());
    const QByteArray content = QJsonDocument(kept).toJson();
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return Error(QStringLiteral("Cannot write %1: %2").arg(record_path(), file.errorString()));
    // An outcome left from an earlier update would otherwise be read at the next start as the
    // result of this one.
    if (QFile::exists(outcome_path()) && !QFile::remove(outcome_path()))
        return Error(QStringLiteral("Cannot remove %1.").arg(outcome_path()));
    return {};
}

void forget_record()
{
    QFile::remove(record_path());
}

std::optional<QString> take_at_start()
{
    if (!QFile::exists(outcome_path()))
        return std::nullopt;
    // Trimmed so "done\n" matches. Any first line other than "done", an empty or unreadable file
    // included, counts as a failure.
    const QString outcome = QString::fromUtf8(read(outcome_path())).trimmed();
    QFile::remove(outcome_path());
    const QJsonObject kept = QJsonDocument::fromJson(read(record_path())).object();
    const std::optional<ProgramInfo> new_info = record_of(kept.value(QStringLiteral("new")));
    if (outcome == QLatin1String("done")) {
        // The record stays kept: a crash of this version at its start still undoes the update.
        if (new_info && version_of(*new_info) == ProgramVersion::running()) {
            // Not inside a try: a database error here reaches the caller.
            SuiteDatabase::store_program_info(*new_info);
            DiagnosticLog::info(QStringLiteral("Version %1 is installed; its program information is stored.")
                                    .arg(ProgramVersion::running()));
        }
        return std::nullopt;
    }
    failed = true;
    QFile::remove(record_path());
    // The failed version may have stored its record before it crashed: the installed one's goes back.
    const std::optional<ProgramInfo> previous = record_of(kept.value(QStringLiteral("previous")));
    try {
        const std::optional<ProgramInfo> stored = SuiteDatabase::fetch_program_info(
            previous ? ProgramInfo::text_of(previous->value(QStringLiteral("program_name")).value_or(QVariant()))
                     : QString());
        // Only when the database's record already names the new version, which the failed version
        // stored itself; otherwise the stored record is left alone.
        if (previous && new_info && stored && version_of(*stored) == version_of(*new_info))
            SuiteDatabase::store_program_info(*previous);
    } catch (const Error &storing) {
        DiagnosticLog::error(QStringLiteral("Suite database: putting back the installed version's record failed: %1")
                                 .arg(storing.text()));
    }
    // Everything after the first line: "failed\nDisk full\n" is trimmed to "failed\nDisk full" and
    // gives "Disk full".
    QString reason = outcome.section(QLatin1Char('\n'), 1).trimmed();
    if (reason.isEmpty())
        reason = QStringLiteral("The updater gave no reason.");
    DiagnosticLog::error(QStringLiteral("The update failed: %1").arg(reason));
    return reason;
}

bool failed_at_this_start()
{
    return failed;
}

}  // namespace UpdateOutcome
