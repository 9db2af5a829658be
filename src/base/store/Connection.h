#pragma once

#include "core/Result.h"
#include "store/DatabaseError.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

class QSqlDatabase;
class QSqlError;

// One connection to an SQLite file, used only on the thread that opened it. Whoever opens it
// decides how long it lives: the program database keeps one per thread; a file shared with other
// programs can be opened for one operation and closed with it. Every statement is finished before
// its call returns, so no read keeps a lock or a snapshot of the file by mistake. Failures throw
// DatabaseError.
class Connection
{
public:
    using Values = QVariantList;

    // Opens the file, creating it if missing; a statement that finds the file locked by another
    // connection waits up to 5 seconds. Then runs the pragmas in order. Throws DatabaseError with
    // SQLite's own reason ("file is not a database").
    Connection(const QString &file, const QStringList &pragmas);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // A statement without rows.
    void run(const QString &sql, const Values &values = {});
    // An INSERT; returns the new row's id.
    qint64 insert(const QString &sql, const Values &values = {});
    // An UPDATE or a DELETE; returns the number of rows it changed.
    int change(const QString &sql, const Values &values = {});
    // Hands each result row to `row`, in order; the statement is finished when this returns,
    // also when `row` throws.
    void read(const QString &sql, const Values &values, const std::function<void(const QSqlQuery &row)> &row);
    // The first column of the first row; an invalid value when there is no row.
    QVariant value(const QString &sql, const Values &values = {});

    // From now on, a statement still running at the deadline is interrupted and fails with
    // SQLite's "interrupted": a file that another program shaped (a trigger or a view that never
    // ends) can't hold the caller for longer.
    void interrupt_at(const QDeadlineTimer &deadline);
    // From now on, a statement that finds the file locked by another connection stops waiting for
    // it as soon as `give_up` answers true (asked every few milliseconds of the wait), and fails
    // as locked: a thread that is asked to end is not kept by another program's lock.
    void give_up_waiting_when(std::function<bool()> give_up);

private:
    friend class Transaction;

    // A prepared statement in use, finished when this ends: the cached one, or one of its own
    // where the cached one is still in use.
    struct Statement
    {
        explicit Statement(QSqlQuery *cached)
            : query(cached)
        { }
        explicit Statement(std::unique_ptr<QSqlQuery> own)
            : own(std::move(own))
            , query(this->own.get())
        { }
        Statement(Statement &&other) noexcept
            : own(std::move(other.own))
            , query(std::exchange(other.query, nullptr))
        { }
        Statement &operator=(Statement &&) = delete;
        ~Statement();

        std::unique_ptr<QSqlQuery> own;
        QSqlQuery *query;
    };

    // Fails with the reason when the file can't be opened or a pragma fails.
    Result<> open(const QString &file, const QStringList &pragmas);
    QSqlDatabase database() const;
    Statement statement(const QString &sql);
    Statement execute(const QString &sql, const Values &values);
    // Whether SQLite has a transaction open on this connection, whatever this program thinks.
    bool in_transaction() const;
    void close();
    [[noreturn]] static void fail(const QSqlError &error);
    // SQLite's busy handler while give_up_waiting_when is in force.
    static int wait_for_lock(void *connection, int count);

    QString name;
    // Prepared once and reused.
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> statements;
    // Transactions in progress on this connection: the outermost is SQLite's transaction, each
    // inner one a savepoint within it.
    int transaction_depth = 0;
    QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    std::function<bool()> give_up_waiting;
    QElapsedTimer lock_wait;  // since the statement found the file locked
};
