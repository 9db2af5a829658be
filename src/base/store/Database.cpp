#include "store/Database.h"

#include <QMutex>
#include <QSqlQuery>
#include <QThreadStorage>

namespace Database {

namespace {

QMutex path_lock;
QString database_file;

const char *const schema[] = {
    "CREATE TABLE IF NOT EXISTS \"sortingrule\" (\"id\" INTEGER NOT NULL PRIMARY KEY, "
    "\"keyword\" VARCHAR(255) NOT NULL, \"file_type\" VARCHAR(255) NOT NULL, "
    "\"destination\" VARCHAR(255) NOT NULL, \"enabled\" INTEGER NOT NULL, \"priority\" INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS \"log\" (\"id\" INTEGER NOT NULL PRIMARY KEY, "
    "\"timestamp\" DATETIME NOT NULL, \"title\" VARCHAR(255) NOT NULL, \"message\" TEXT NOT NULL, "
    "\"file_size\" INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS \"filetypes\" (\"id\" INTEGER NOT NULL PRIMARY KEY, "
    "\"file_type\" VARCHAR(255) NOT NULL)",
    "CREATE UNIQUE INDEX IF NOT EXISTS \"filetypes_file_type\" ON \"filetypes\" (\"file_type\")",
    // The journal of moves, for undoing a run; paths as the system's bytes.
    "CREATE TABLE IF NOT EXISTS \"movejournal\" (\"id\" INTEGER NOT NULL PRIMARY KEY, "
    "\"run_id\" INTEGER NOT NULL, \"source\" BLOB NOT NULL, \"target\" BLOB NOT NULL, "
    "\"size\" INTEGER NOT NULL, \"modified\" INTEGER NOT NULL, \"moved_at\" DATETIME NOT NULL, "
    "\"undone\" INTEGER NOT NULL, \"created_folder\" BLOB NOT NULL, \"action\" INTEGER NOT NULL DEFAULT 0, "
    "\"rule_id\" INTEGER NOT NULL DEFAULT 0)",
    // Moves begun and not yet finished, repaired at the next start; paths as the system's bytes.
    "CREATE TABLE IF NOT EXISTS \"moveintent\" (\"id\" INTEGER NOT NULL PRIMARY KEY, "
    "\"kind\" INTEGER NOT NULL, \"run_id\" INTEGER NOT NULL, \"journal_id\" INTEGER NOT NULL, "
    "\"source\" BLOB NOT NULL, \"target\" BLOB NOT NULL, \"created_folder\" BLOB NOT NULL, "
    "\"begun_at\" DATETIME NOT NULL, \"action\" INTEGER NOT NULL DEFAULT 0, \"rule_id\" INTEGER NOT NULL DEFAULT 0)",
    // Watch folders besides the current one; paths as the system's bytes.
    "CREATE TABLE IF NOT EXISTS \"watchfolder\" (\"id\" INTEGER NOT NULL PRIMARY KEY, \"path\" BLOB NOT NULL, "
    "\"enabled\" INTEGER NOT NULL DEFAULT 1)",
    // The Log tab and the movement report read the log a page at a time, newest first; without
    // this every page would sort the whole table.
    "CREATE INDEX IF NOT EXISTS \"log_timestamp\" ON \"log\" (\"timestamp\")",
    // The typed outcome of an activity-log entry, by the entry's id; paths as the system's bytes.
    "CREATE TABLE IF NOT EXISTS \"outcome\" (\"log_id\" INTEGER NOT NULL PRIMARY KEY, \"action\" INTEGER NOT NULL, "
    "\"result\" INTEGER NOT NULL, \"reason\" INTEGER NOT NULL, \"source\" BLOB NOT NULL, \"target\" BLOB NOT NULL, "
    "\"destination\" TEXT NOT NULL, \"rule_id\" INTEGER NOT NULL, \"error\" TEXT NOT NULL)",
};

// Columns that tables made by earlier versions lack, added at start in the same form as a new
// table has them: the action of a journaled move or an intent, and the rule that decided it
// (0: a move, by a rule not known).
struct AddedColumn
{
    const char *table;
    const char *column;
    const char *definition;
};
const AddedColumn added_columns[] = {
    {"movejournal", "action", "\"action\" INTEGER NOT NULL DEFAULT 0"},
    {"movejournal", "rule_id", "\"rule_id\" INTEGER NOT NULL DEFAULT 0"},
    {"moveintent", "action", "\"action\" INTEGER NOT NULL DEFAULT 0"},
    {"moveintent", "rule_id", "\"rule_id\" INTEGER NOT NULL DEFAULT 0"},
};

// Write-ahead log with normal sync: a commit survives a crash of the program; after a power loss
// the database is intact but may lack the commits since the last checkpoint. Checkpoints (each
// with two syncs) come every 10000 pages rather than 1000, which keeps them off the sorting's
// path; the log file is cut back to 4 MiB after each.
const QStringList pragmas = {
    QStringLiteral("PRAGMA journal_mode=WAL"),
    QStringLiteral("PRAGMA synchronous=NORMAL"),
    QStringLiteral("PRAGMA wal_autocheckpoint=10000"),
    QStringLiteral("PRAGMA journal_size_limit=4194304"),
};

// Destroyed, and so closed, when its thread ends.
QThreadStorage<Connection *> connections;

}  // namespace

void set_path(const QString &file)
{
    QMutexLocker locker(&path_lock);
    database_file = file;
}

QString path()
{
    QMutexLocker locker(&path_lock);
    return database_file;
}

void open_and_create_tables()
{
    for (const char *statement : schema)
        connection().run(QString::fromLatin1(statement));
    for (const AddedColumn &added : added_columns) {
        const QString table = QString::fromLatin1(added.table);
        bool present = false;
        connection().read(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table), {},
                          [&present, &added](const QSqlQuery &row) {
                              present = present || row.value(1).toString() == QLatin1String(added.column);
                          });
        if (!present)
            connection().run(
                QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN %2").arg(table, QString::fromLatin1(added.definition)));
    }
}

Connection &connection()
{
    if (!connections.hasLocalData()) {
        const QString file = path();
        try {
            connections.setLocalData(new Connection(file, pragmas));
        } catch (const DatabaseError &error) {
            throw DatabaseError(QStringLiteral("Cannot open the program database %1: %2").arg(file, error.text()));
        }
    }
    return *connections.localData();
}

int data_version()
{
    return connection().value(QStringLiteral("PRAGMA data_version")).toInt();
}

}  // namespace Database
