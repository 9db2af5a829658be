/*
 * Keeps one row for each move in progress. begin() stamps the start time and inserts the row
 * before the file is moved, finish() deletes it once the outcome is written, and unfinished()
 * lists whatever remains after an interrupted run. Paths are written through
 * MoveJournal::stored_path() and read back through Path::from_native(), as the journal's are.
 */
#include "store/MoveIntent.h"

#include "store/Database.h"
#include "store/DateTime.h"
#include "store/MoveJournal.h"

namespace {

MoveIntent begin(MoveIntent intent)
{
    intent.begun_at = DateTime::now().text();
    // The kind is stored as its number, and an empty created_folder is stored as an empty value,
    // not NULL.
    intent.id = Database::connection().insert(
        QStringLiteral("INSERT INTO \"moveintent\" (\"kind\", \"run_id\", \"journal_id\", \"source\", \"target\", "
                       "\"created_folder\", \"begun_at\") VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {int(intent.kind), intent.run_id, intent.journal_id, MoveJournal::stored_path(intent.source),
         MoveJournal::stored_path(intent.target), MoveJournal::stored_path(intent.created_folder), intent.begun_at});
    return intent;
}

}  // namespace

MoveIntent MoveIntent::begin_sort(qint64 run_id, const Path &source, const Path &target, const Path &created_folder)
{
    return begin(MoveIntent{0, Kind::Sort, run_id, 0, source, target, created_folder, QString()});
}

MoveIntent MoveIntent::begin_undo(const MoveJournal &move)
{
    // An undo runs the journal's move backwards, so the journal's target becomes the intent's
    // source and its source becomes the target.
    return begin(
        MoveIntent{0, Kind::Undo, move.run_id, move.id, move.target, move.source, move.created_folder, QString()});
}

void MoveIntent::finish(qint64 id)
{
    Database::connection().run(QStringLiteral("DELETE FROM \"moveintent\" WHERE \"id\" = ?"), {id});
}

QVector<MoveIntent> MoveIntent::unfinished()
{
    QVector<MoveIntent> intents;
    Database::connection().read(
        QStringLiteral("SELECT \"id\", \"kind\", \"run_id\", \"journal_id\", \"source\", \"target\", "
                       "\"created_folder\", \"begun_at\" FROM \"moveintent\" ORDER BY \"id\""),
        {}, [&intents](const QSqlQuery &row) {
            intents.append(
                MoveIntent{row.value(0).toLongLong(), row.value(1).toInt() == int(Kind::Undo) ? Kind::Undo : Kind::Sort,
                           row.value(2).toLongLong(), row.value(3).toLongLong(),
                           Path::from_native(row.value(4).toByteArray()), Path::from_native(row.value(5).toByteArray()),
                           Path::from_native(row.value(6).toByteArray()), row.value(7).toString()});
        });
    return intents;
}
