#include "store/Transaction.h"

#include "core/DiagnosticLog.h"
#include "store/Connection.h"

Transaction::Transaction(Connection &connection, Begin begin)
    : connection(connection)
    , depth(connection.transaction_depth + 1)
{
    if (depth == 1) {
        // One that begins as a reader and then writes is refused at once while another connection
        // writes, without waiting: so a transaction that writes begins as a writer.
        connection.run(begin == Begin::Writing ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    } else {
        connection.run(QStringLiteral("SAVEPOINT ") + savepoint());
    }
    connection.transaction_depth = depth;
}

Transaction::~Transaction()
{
    if (open)
        rollback();
}

void Transaction::commit()
{
    // Left open on a failure, so that the destructor rolls back.
    connection.run(depth == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepoint());
    connection.transaction_depth = depth - 1;
    open = false;
}

QString Transaction::savepoint() const
{
    return QStringLiteral("level_%1").arg(depth);
}

// From a destructor, so nothing is thrown. A rollback can fail where SQLite has already ended
// the transaction itself (a full disk, a damaged file): that is no harm. One that leaves the
// transaction open is: every later transaction on this connection would fail, so it is reported.
void Transaction::rollback() noexcept
{
    connection.transaction_depth = depth - 1;
    try {
        if (depth == 1) {
            connection.run(QStringLiteral("ROLLBACK"));
        } else {
            connection.run(QStringLiteral("ROLLBACK TO ") + savepoint());
            connection.run(QStringLiteral("RELEASE ") + savepoint());
        }
    } catch (const DatabaseError &error) {
        if (depth == 1 && connection.in_transaction())
            DiagnosticLog::error(QStringLiteral("A transaction could not be rolled back: %1").arg(error.text()));
    }
}
