/*
 * Reads and writes rows of "filetypes" through this thread's connection. Every read goes through
 * select, which adds a WHERE or ORDER BY tail to one fixed column list and maps each row to an id
 * and a text. get_or_create relies on the table's unique index on file_type to settle the case
 * where two connections insert the same text at once.
 */
#include "store/FileTypes.h"

#include "store/Database.h"

namespace {

// where_and_order is pasted into the SQL text, while values are bound to its placeholders; only
// fixed strings from this file are passed as the tail.
QVector<FileTypes> select(const QString &where_and_order, Connection::Values values = {})
{
    QVector<FileTypes> types;
    Database::connection().read(
        QStringLiteral("SELECT \"id\", \"file_type\" FROM \"filetypes\" %1").arg(where_and_order), values,
        [&types](const QSqlQuery &row) {
            types.append(FileTypes{row.value(0).toLongLong(), row.value(1).toString()});
        });
    return types;
}

}  // namespace

QString FileTypes::normalized(const QString &typed)
{
    int dots = 0;
    // Only leading dots are stripped: "..TXT" gives "txt", and "" or "..." gives an empty text.
    while (dots < typed.size() && typed[dots] == QLatin1Char('.'))
        ++dots;
    return typed.mid(dots).toLower();
}

FileTypes FileTypes::create(const QString &file_type)
{
    // A text that is already present fails through the unique index with a DatabaseError whose
    // duplicate() is true.
    const qint64 id = Database::connection().insert(
        QStringLiteral("INSERT INTO \"filetypes\" (\"file_type\") VALUES (?)"), {file_type});
    return FileTypes{id, file_type};
}

FileTypes FileTypes::get_by_text(const QString &file_type)
{
    const QVector<FileTypes> found = select(QStringLiteral("WHERE \"file_type\" = ?"), {file_type});
    // DoesNotExist lets a caller tell an absent type apart from any other database failure.
    if (found.isEmpty())
        throw DoesNotExist(QStringLiteral("FileTypes %1 does not exist").arg(file_type));
    return found.first();
}

QVector<FileTypes> FileTypes::all()
{
    return select(QStringLiteral("ORDER BY \"id\""));
}

// The insert runs without a transaction of its own, so a duplicate caught here doesn't spoil a
// transaction that the caller has open.
std::pair<FileTypes, bool> FileTypes::get_or_create(const QString &file_type)
{
    const QString where = QStringLiteral("WHERE \"file_type\" = ? ORDER BY \"id\" LIMIT 1");
    QVector<FileTypes> found = select(where, {file_type});
    if (!found.isEmpty())
        return {found.first(), false};
    try {
        return {create(file_type), true};
    } catch (const DatabaseError &error) {
        // A duplicate means another connection inserted the same text between the select and this
        // insert, so that row is read again and returned as not created.
        if (!error.duplicate())
            throw;
        found = select(where, {file_type});
        // The row can be gone again, deleted after the duplicate was reported; the original error
        // is then rethrown.
        if (found.isEmpty())
            throw;
        return {found.first(), false};
    }
}

void FileTypes::delete_instance() const
{
    // An id with no row deletes nothing and does not fail.
    Database::connection().run(QStringLiteral("DELETE FROM \"filetypes\" WHERE \"id\" = ?"), {id});
}
