#include "store/Connection.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <atomic>
#include <sqlite3.h>

namespace {

std::atomic<int> connection_counter{0};

// How long a statement waits for a lock that another connection holds.
const int lock_wait_ms = 5000;

// SQLite's own words ("file is not a database"), without the driver's addition.
QString reason(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

int past_deadline(void *deadline)
{
    return static_cast<const QDeadlineTimer *>(deadline)->hasExpired() ? 1 : 0;
}

// Qt's driver here is built on the system's SQLite, the one this program links: its handle is
// that library's connection. Null where another SQLite serves the driver.
sqlite3 *native_handle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

DatabaseError::Cause cause(int code)
{
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
        return DatabaseError::Cause::Locked;
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
        return DatabaseError::Cause::Duplicate;
    return DatabaseError::Cause::Other;
}

}  // namespace

Connection::Connection(const QString &file, const QStringList &pragmas)
    : name(QStringLiteral("pindle-%1").arg(connection_counter.fetch_add(1)))
{
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    const Result<> opened = open(file, pragmas);
    if (opened.ok())
        return;
    close();
    throw DatabaseError(opened.error().text());
}

Result<> Connection::open(const QString &file, const QStringList &pragmas)
{
    QSqlDatabase db = database();
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lock_wait_ms));
    if (!db.open())
        return Error(reason(db.lastError()));
    // Failures then carry SQLite's extended result code, which says a duplicate from any other
    // violated constraint.
    if (sqlite3 *handle = native_handle(db))
        sqlite3_extended_result_codes(handle, 1);
    // The first statement is the first to read the file: a damaged one fails here.
    QSqlQuery pragma(db);
    for (const QString &statement : pragmas) {
        if (!pragma.exec(statement))
            return Error(reason(pragma.lastError()));
    }
    return {};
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
    throw DatabaseError(error.text(), cause(error.nativeErrorCode().toInt()));
}

Connection::Statement::~Statement()
{
    if (query)
        query->finish();
}

Connection::Statement Connection::statement(const QString &sql)
{
    auto cached = statements.find(sql);
    // A read that runs the same statement from inside its own row callback gets one of its own.
    if (cached != statements.end() && !cached->second->isActive())
        return Statement(cached->second.get());
    auto query = std::make_unique<QSqlQuery>(database());
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        fail(query->lastError());
    if (cached != statements.end())
        return Statement(std::move(query));
    return Statement(statements.emplace(sql, std::move(query)).first->second.get());
}

Connection::Statement Connection::execute(const QString &sql, const Values &values)
{
    Statement statement = this->statement(sql);
    QSqlQuery &query = *statement.query;
    int index = 0;
    for (const QVariant &value : values)
        query.bindValue(index++, value);
    if (!query.exec())
        fail(query.lastError());
    return statement;
}

void Connection::run(const QString &sql, const Values &values)
{
    execute(sql, values);
}

qint64 Connection::insert(const QString &sql, const Values &values)
{
    return execute(sql, values).query->lastInsertId().toLongLong();
}

int Connection::change(const QString &sql, const Values &values)
{
    return execute(sql, values).query->numRowsAffected();
}

void Connection::read(const QString &sql, const Values &values, const std::function<void(const QSqlQuery &row)> &row)
{
    const Statement statement = execute(sql, values);
    QSqlQuery &query = *statement.query;
    while (query.next())
        row(query);
    // A step that failed (interrupted, say) ends the rows too, and is no end of them.
    if (query.lastError().isValid())
        fail(query.lastError());
}

QVariant Connection::value(const QString &sql, const Values &values)
{
    const Statement statement = execute(sql, values);
    QSqlQuery &query = *statement.query;
    const QVariant first = query.next() ? query.value(0) : QVariant();
    if (query.lastError().isValid())
        fail(query.lastError());
    return first;
}

bool Connection::in_transaction() const
{
    sqlite3 *handle = native_handle(database());
    return handle && sqlite3_get_autocommit(handle) == 0;
}

void Connection::interrupt_at(const QDeadlineTimer &at)
{
    deadline = at;
    // A progress handler, asked every thousand steps of a statement.
    if (sqlite3 *handle = native_handle(database()))
        sqlite3_progress_handler(handle, 1000, past_deadline, &deadline);
}

void Connection::give_up_waiting_when(std::function<bool()> give_up)
{
    give_up_waiting = std::move(give_up);
    if (sqlite3 *handle = native_handle(database()))
        sqlite3_busy_handler(handle, &Connection::wait_for_lock, this);
}

// The wait of SQLite's own busy timeout, in steps short enough to notice a request to give up.
int Connection::wait_for_lock(void *connection, int count)
{
    auto *self = static_cast<Connection *>(connection);
    if (count == 0)
        self->lock_wait.start();
    if (self->lock_wait.elapsed() >= lock_wait_ms || self->give_up_waiting())
        return 0;
    sqlite3_sleep(count < 4 ? 1 << count : 20);
    return 1;
}
