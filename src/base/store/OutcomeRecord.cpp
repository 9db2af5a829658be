/*
 * Stores and looks up the typed outcome of activity-log entries, keyed by log_id. create() writes
 * the row for one entry, and of_entries() fetches the rows of many entries in one query. Enums are
 * stored as their numbers and cast back on reading. Paths are written through
 * ActionJournal::stored_path() and read back through Path::from_native().
 */
#include "store/OutcomeRecord.h"

#include "store/ActionJournal.h"
#include "store/Database.h"

#include <QStringList>

namespace {

// An empty text is stored as one, not as NULL.
QString stored_text(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

}  // namespace

void OutcomeRecord::create(const OutcomeRecord &record)
{
    // OR REPLACE makes a record that conflicts with an existing row's key take that row's place
    // instead of failing.
    Database::connection().run(
        QStringLiteral(
            "INSERT OR REPLACE INTO \"outcome\" (\"log_id\", \"action\", \"result\", \"reason\", \"source\", "
            "\"target\", \"destination\", \"rule_id\", \"error\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {record.log_id, int(record.action), int(record.result), int(record.reason),
         ActionJournal::stored_path(record.source), ActionJournal::stored_path(record.target),
         stored_text(record.destination), record.rule_id, stored_text(record.error)});
}

QHash<qint64, OutcomeRecord> OutcomeRecord::of_entries(const QVector<qint64> &log_ids)
{
    QHash<qint64, OutcomeRecord> records;
    // Returns early because an IN list with no values is not valid SQL.
    if (log_ids.isEmpty())
        return records;
    QStringList marks;
    Connection::Values values;
    // One placeholder per id: ids 3 and 5 give IN (?, ?), bound to 3 and 5. A repeated id only
    // adds a placeholder, and an entry without a record is absent from the hash.
    for (const qint64 id : log_ids) {
        marks << QStringLiteral("?");
        values << id;
    }
    Database::connection().read(
        QStringLiteral("SELECT \"log_id\", \"action\", \"result\", \"reason\", \"source\", \"target\", "
                       "\"destination\", \"rule_id\", \"error\" FROM \"outcome\" WHERE \"log_id\" IN (%1)")
            .arg(marks.join(QStringLiteral(", "))),
        values, [&records](const QSqlQuery &row) {
            OutcomeRecord record;
            record.log_id = row.value(0).toLongLong();
            record.action = ActionKind(row.value(1).toInt());
            record.result = Result(row.value(2).toInt());
            record.reason = Reason(row.value(3).toInt());
            record.source = Path::from_native(row.value(4).toByteArray());
            record.target = Path::from_native(row.value(5).toByteArray());
            record.destination = row.value(6).toString();
            record.rule_id = row.value(7).toLongLong();
            record.error = row.value(8).toString();
            records.insert(record.log_id, record);
        });
    return records;
}
