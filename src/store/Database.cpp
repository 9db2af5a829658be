#include "store/Database.h"

#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <QThreadStorage>
#include <atomic>
#include <memory>

namespace Database {

namespace {

QMutex path_lock;
QString database_file;
std::atomic<int> connection_counter{0};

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
};

// SQLite's own words ("file is not a database"), without the driver's addition.
QString reason(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// One thread's connection and its prepared statements; destroyed when the thread ends.
struct Connection
{
    QString name;
    QHash<QString, QSqlQuery> statements;

    Connection()
        : name(QStringLiteral("pindle-%1").arg(connection_counter.fetch_add(1)))
    {
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    }

    ~Connection()
    {
        statements.clear();
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }

    // Opens the file, creating it if missing; returns the database's reason when the file can't
    // be opened or is not a database, otherwise an empty text.
    QString open(const QString &file)
    {
        QSqlDatabase db = database();
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            return reason(db.lastError());
        // Write-ahead log with normal sync: a commit survives a crash of the program; after a
        // power loss the database is intact but may lack the commits since the last checkpoint.
        // Checkpoints (each with two syncs) come every 10000 pages rather than 1000, which keeps
        // them off the sorting's path; the log file is cut back to 4 MiB after each.
        QSqlQuery pragma(db);
        // The first statement is the first to read the file: a damaged one fails here.
        if (!pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
            return reason(pragma.lastError());
        pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        pragma.exec(QStringLiteral("PRAGMA wal_autocheckpoint=10000"));
        pragma.exec(QStringLiteral("PRAGMA journal_size_limit=4194304"));
        return QString();
    }

    QSqlDatabase database() const { return QSqlDatabase::database(name, false); }
};

QThreadStorage<Connection *> connections;

Connection &connection()
{
    if (!connections.hasLocalData()) {
        const QString file = path();
        auto opened = std::make_unique<Connection>();
        const QString failure = opened->open(file);
        if (!failure.isEmpty())
            throw DatabaseError(QStringLiteral("Cannot open the program database %1: %2").arg(file, failure));
        connections.setLocalData(opened.release());
    }
    return *connections.localData();
}

[[noreturn]] void fail(const QSqlError &error)
{
    throw DatabaseError(error.text());
}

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
        run(QString::fromLatin1(statement));
}

QSqlQuery &run(const QString &sql, std::initializer_list<QVariant> values)
{
    Connection &c = connection();
    auto found = c.statements.find(sql);
    if (found == c.statements.end()) {
        QSqlQuery query(c.database());
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            fail(query.lastError());
        found = c.statements.insert(sql, query);
    }
    QSqlQuery &query = found.value();
    query.finish();
    int index = 0;
    for (const QVariant &value : values)
        query.bindValue(index++, value);
    if (!query.exec())
        fail(query.lastError());
    return query;
}

QString last_error()
{
    return connection().database().lastError().text();
}

Transaction::Transaction()
{
    if (!connection().database().transaction())
        fail(connection().database().lastError());
}

Transaction::~Transaction()
{
    if (open)
        connection().database().rollback();
}

void Transaction::commit()
{
    if (!connection().database().commit())
        fail(connection().database().lastError());
    open = false;
}

int data_version()
{
    QSqlQuery &query = run(QStringLiteral("PRAGMA data_version"));
    const int version = query.next() ? query.value(0).toInt() : -1;
    query.finish();
    return version;
}

bool is_unique_violation(const DatabaseError &error)
{
    return error.text().contains(QStringLiteral("UNIQUE constraint failed"));
}

}  // namespace Database
