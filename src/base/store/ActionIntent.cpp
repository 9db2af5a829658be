/*
 * Writes and reads the "moveintent" rows. begin_sort and begin_undo fill an intent and pass it to
 * begin, which stamps the time, inserts the row and keeps the id the database returns. finish
 * deletes a row by id, and unfinished reads the remaining rows back in id order. A row inserted
 * before a file is touched and deleted once its outcome is written marks, while it remains, an
 * action whose outcome was never recorded.
 */
#include "store/ActionIntent.h"

#include "store/ActionJournal.h"
#include "store/Database.h"
#include "store/DateTime.h"

namespace {

ActionIntent begin(ActionIntent intent)
{
    intent.begun_at = DateTime::now().text();
    intent.id = Database::connection().insert(
        QStringLiteral("INSERT INTO \"moveintent\" (\"kind\", \"run_id\", \"journal_id\", \"source\", \"target\", "
                       "\"created_folder\", \"begun_at\", \"action\", \"rule_id\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {int(intent.kind), intent.run_id, intent.journal_id, ActionJournal::stored_path(intent.source),
         ActionJournal::stored_path(intent.target), ActionJournal::stored_path(intent.created_folder), intent.begun_at,
         int(intent.action), intent.rule_id});
    return intent;
}

}  // namespace

ActionIntent ActionIntent::begin_sort(qint64 run_id, ActionKind action, qint64 rule_id, const Path &source,
                                      const Path &target, const Path &created_folder)
{
    // id and begun_at are filled in by begin; journal_id is 0 because a sort has no journal row
    // yet.
    return begin(ActionIntent{0, Kind::Sort, run_id, 0, source, target, created_folder, QString(), action, rule_id});
}

ActionIntent ActionIntent::begin_undo(const ActionJournal &move)
{
    // The journal's paths swap: a row that moved a to b gives an intent from b back to a.
    return begin(ActionIntent{0, Kind::Undo, move.run_id, move.id, move.target, move.source, move.created_folder,
                              QString(), move.action, move.rule_id});
}

void ActionIntent::finish(qint64 id)
{
    Database::connection().run(QStringLiteral("DELETE FROM \"moveintent\" WHERE \"id\" = ?"), {id});
}

QVector<ActionIntent> ActionIntent::unfinished()
{
    QVector<ActionIntent> intents;
    Database::connection().read(
        QStringLiteral("SELECT \"id\", \"kind\", \"run_id\", \"journal_id\", \"source\", \"target\", "
                       "\"created_folder\", \"begun_at\", \"action\", \"rule_id\" FROM \"moveintent\" ORDER BY \"id\""),
        {}, [&intents](const QSqlQuery &row) {
            intents.append(ActionIntent{
                row.value(0).toLongLong(), row.value(1).toInt() == int(Kind::Undo) ? Kind::Undo : Kind::Sort,
                row.value(2).toLongLong(), row.value(3).toLongLong(), Path::from_native(row.value(4).toByteArray()),
                Path::from_native(row.value(5).toByteArray()), Path::from_native(row.value(6).toByteArray()),
                row.value(7).toString(), ActionKind(row.value(8).toInt()), row.value(9).toLongLong()});
        });
    return intents;
}
