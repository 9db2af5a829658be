/*
 * Records each file a sorting run moved, lists the latest run's moves for an undo, and marks them
 * undone one at a time. Paths are stored as their native bytes, and stored_path() keeps an empty
 * path as an empty value rather than NULL.
 */
#include "store/MoveJournal.h"

#include "store/Database.h"
#include "store/DateTime.h"

MoveJournal MoveJournal::record(qint64 run_id, const Path &source, const Path &target, qint64 size, qint64 modified,
                                const Path &created_folder)
{
    // A new move is never undone, so the row stores a literal 0. The returned copy carries the
    // same moved_at text as the row.
    MoveJournal move{0, run_id, source, target, size, modified, DateTime::now().text(), false, created_folder};
    move.id = Database::connection().insert(
        QStringLiteral("INSERT INTO \"movejournal\" (\"run_id\", \"source\", \"target\", \"size\", \"modified\", "
                       "\"moved_at\", \"undone\", \"created_folder\") VALUES (?, ?, ?, ?, ?, ?, 0, ?)"),
        {run_id, stored_path(source), stored_path(target), size, modified, move.moved_at, stored_path(created_folder)});
    return move;
}

QVector<MoveJournal> MoveJournal::latest_run()
{
    QVector<MoveJournal> moves;
    // The run is the one of the row with the largest id, which is the last move recorded, and all
    // its moves come back in the order they were made. On an empty table the subquery is NULL,
    // which equals nothing, so the result is empty.
    Database::connection().read(
        QStringLiteral("SELECT \"id\", \"run_id\", \"source\", \"target\", \"size\", \"modified\", \"moved_at\", "
                       "\"undone\", \"created_folder\" FROM \"movejournal\" WHERE \"run_id\" = (SELECT \"run_id\" "
                       "FROM \"movejournal\" ORDER BY \"id\" DESC LIMIT 1) ORDER BY \"id\""),
        {}, [&moves](const QSqlQuery &row) {
            moves.append(MoveJournal{row.value(0).toLongLong(), row.value(1).toLongLong(),
                                     Path::from_native(row.value(2).toByteArray()),
                                     Path::from_native(row.value(3).toByteArray()), row.value(4).toLongLong(),
                                     row.value(5).toLongLong(), row.value(6).toString(), row.value(7).toLongLong() != 0,
                                     Path::from_native(row.value(8).toByteArray())});
        });
    return moves;
}

void MoveJournal::mark_undone(qint64 id)
{
    Database::connection().run(QStringLiteral("UPDATE \"movejournal\" SET \"undone\" = 1 WHERE \"id\" = ?"), {id});
}

QByteArray MoveJournal::stored_path(const Path &path)
{
    const QByteArray bytes = path.native();
    // A null byte array becomes an empty, non-null one, so the bound value is empty rather than
    // NULL.
    return bytes.isNull() ? QByteArray("", 0) : bytes;
}
