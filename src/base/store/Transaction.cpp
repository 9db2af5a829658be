#include "store/Transaction.h"

#include "store/Connection.h"

Transaction::Transaction(Connection &connection, Begin begin)
    : connection(connection)
{
    if (connection.transaction_depth == 0) {
        // One that begins as a reader and then writes is refused at once while another connection
        // writes, without waiting: so a transaction that writes begins as a writer.
        connection.run(begin == Begin::Writing ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
        connection.rollback_only = false;
    }
    ++connection.transaction_depth;
}

Transaction::~Transaction()
{
    if (!open)
        return;
    if (--connection.transaction_depth == 0)
        rollback();
    else
        connection.rollback_only = true;
}

void Transaction::commit()
{
    if (connection.transaction_depth > 1) {
        --connection.transaction_depth;
        open = false;
        return;
    }
    // Left open, so that the destructor rolls everything back.
    if (connection.rollback_only)
        throw DatabaseError(QStringLiteral("Nothing was stored: a part of the transaction failed."));
    connection.run(QStringLiteral("COMMIT"));
    connection.transaction_depth = 0;
    open = false;
}

// From a destructor: a rollback that fails (the file gone) leaves SQLite to end the transaction
// with the connection.
void Transaction::rollback() noexcept
{
    try {
        connection.run(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError &) { }
}
