/*
 * Writes, reads and flags rows of the "movejournal" table through this thread's database
 * connection. record copies the given action, stamps it with the current local time and undone
 * false, inserts it and returns the copy with the new row id. latest_run reads back every row that
 * shares the run_id of the row with the highest id. Paths go in through stored_path and come out
 * through Path::from_native, so both directions use the system's bytes.
 */
#include "store/ActionJournal.h"

#include "store/Database.h"
#include "store/DateTime.h"

ActionJournal ActionJournal::record(const ActionJournal &done)
{
    ActionJournal move = done;
    // DateTime::text adds the fraction only when the microseconds are not zero.
    move.moved_at = DateTime::now().text();
    move.undone = false;
    // The placeholders follow the column list in order, and undone is the literal 0 rather than a
    // bound value, so the value list below must keep exactly this order.
    move.id = Database::connection().insert(
        QStringLiteral("INSERT INTO \"movejournal\" (\"run_id\", \"source\", \"target\", \"size\", \"modified\", "
                       "\"moved_at\", \"undone\", \"created_folder\", \"action\", \"rule_id\") "
                       "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
        {move.run_id, stored_path(move.source), stored_path(move.target), move.size, move.modified, move.moved_at,
         stored_path(move.created_folder), int(move.action), move.rule_id});
    return move;
}

QVector<ActionJournal> ActionJournal::latest_run()
{
    QVector<ActionJournal> moves;
    Database::connection().read(
        QStringLiteral("SELECT \"id\", \"run_id\", \"source\", \"target\", \"size\", \"modified\", \"moved_at\", "
                       "\"undone\", \"created_folder\", \"action\", \"rule_id\" FROM \"movejournal\" WHERE \"run_id\" "
                       "= (SELECT \"run_id\" "
                       "FROM \"movejournal\" ORDER BY \"id\" DESC LIMIT 1) ORDER BY \"id\""),
        {}, [&moves](const QSqlQuery &row) {
            // Columns 0 to 10 follow the SELECT list and fill the fields in their declared order;
            // reordering either side silently mixes up the fields.
            moves.append(ActionJournal{
                row.value(0).toLongLong(), row.value(1).toLongLong(), Path::from_native(row.value(2).toByteArray()),
                Path::from_native(row.value(3).toByteArray()), row.value(4).toLongLong(), row.value(5).toLongLong(),
                row.value(6).toString(), row.value(7).toLongLong() != 0, Path::from_native(row.value(8).toByteArray()),
                ActionKind(row.value(9).toInt()), row.value(10).toLongLong()});
        });
    return moves;
}

void ActionJournal::mark_undone(qint64 id)
{
    Database::connection().run(QStringLiteral("UPDATE \"movejournal\" SET \"undone\" = 1 WHERE \"id\" = ?"), {id});
}

QByteArray ActionJournal::stored_path(const Path &path)
{
    const QByteArray bytes = path.native();
    // A null byte array would be bound as SQL NULL, which the journal's NOT NULL BLOB columns
    // refuse; QByteArray("", 0) is empty but not null.
    return bytes.isNull() ? QByteArray("", 0) : bytes;
}
