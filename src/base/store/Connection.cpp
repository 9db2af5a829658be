#include "store/Connection.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <atomic>
#include <sqlite3.h>

namespace {

std::atomic<int> connection_counter{0};

// SQLite's own words ("file is not a database"), without the driver's addition.
QString reason(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

int past_deadline(void *deadline)
{
    return static_cast<const QDeadlineTimer *>(deadline)->hasExpired() ? 1 : 0;
}

}  // namespace

Connection::Connection(const QString &file, const QStringList &pragmas)
    : name(QStringLiteral("pindle-%1").arg(connection_counter.fetch_add(1)))
{
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    const QString failure = open(file, pragmas);
    if (failure.isEmpty())
        return;
    close();
    throw DatabaseError(failure);
}

QString Connection::open(const QString &file, const QStringList &pragmas)
{
    QSqlDatabase db = database();
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return reason(db.lastError());
    // The first statement is the first to read the file: a damaged one fails here.
    QSqlQuery pragma(db);
    for (const QString &statement : pragmas) {
        if (!pragma.exec(statement))
            return reason(pragma.lastError());
    }
    return QString();
}

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    statements.clear();
    database().close();
    QSqlDatabase::removeDatabase(name);
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(name, false);
}

void Connection::fail(const QSqlError &error)
{
    // SQLITE_BUSY and SQLITE_LOCKED, with or without their extended codes.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    throw DatabaseError(error.text(), code == 5 || code == 6);
}

QSqlQuery Connection::statement(const QString &sql)
{
    const auto cached = statements.constFind(sql);
    // A read that runs the same statement from inside its own row callback gets one of its own.
    if (cached != statements.constEnd() && !cached->isActive())
        return *cached;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(query.lastError());
    if (cached == statements.constEnd())
        statements.insert(sql, query);
    return query;
}

QSqlQuery Connection::execute(const QString &sql, const Values &values)
{
    QSqlQuery query = statement(sql);
    int index = 0;
    for (const QVariant &value : values)
        query.bindValue(index++, value);
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        fail(error);
    }
    return query;
}

void Connection::run(const QString &sql, const Values &values)
{
    execute(sql, values).finish();
}

qint64 Connection::insert(const QString &sql, const Values &values)
{
    QSqlQuery query = execute(sql, values);
    const qint64 id = query.lastInsertId().toLongLong();
    query.finish();
    return id;
}

void Connection::read(const QString &sql, const Values &values, const std::function<void(const QSqlQuery &row)> &row)
{
    QSqlQuery query = execute(sql, values);
    struct Finish
    {
        QSqlQuery &query;
        ~Finish() { query.finish(); }
    } finish{query};
    while (query.next())
        row(query);
    // A step that failed (interrupted, say) ends the rows too, and is no end of them.
    if (query.lastError().isValid())
        fail(query.lastError());
}

QVariant Connection::value(const QString &sql, const Values &values)
{
    QSqlQuery query = execute(sql, values);
    const QVariant first = query.next() ? query.value(0) : QVariant();
    const QSqlError error = query.lastError();
    query.finish();
    if (error.isValid())
        fail(error);
    return first;
}

void Connection::interrupt_at(const QDeadlineTimer &at)
{
    deadline = at;
    // Qt's driver here is built on the system's SQLite, the one this program links: its handle
    // takes a progress handler, asked every thousand steps of a statement.
    const QVariant handle = database().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData()))
        sqlite3_progress_handler(connection, 1000, past_deadline, &deadline);
}
