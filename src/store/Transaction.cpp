/*
 * Nests transactions by counting their depth on the shared Connection. Only the outermost begins
 * and commits on the database; an inner one that ends without a commit marks the connection
 * rollback_only, so the outermost commit refuses to store anything.
 */
#include "store/Transaction.h"

#include "store/Connection.h"

#include <QSqlDatabase>
#include <QSqlError>

Transaction::Transaction(Connection &connection)
    : connection(connection)
{
    if (connection.transaction_depth == 0) {
        QSqlDatabase db = connection.database();
        if (!db.transaction())
            Connection::fail(db.lastError());
        // Cleared at each outermost begin, so a spoil left by an earlier transaction on this
        // connection does not carry over.
        connection.rollback_only = false;
    }
    ++connection.transaction_depth;
}

Transaction::~Transaction()
{
    if (!open)
        return;
    if (--connection.transaction_depth == 0)
        connection.database().rollback();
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
    QSqlDatabase db = connection.database();
    if (!db.commit())
        Connection::fail(db.lastError());
    connection.transaction_depth = 0;
    open = false;
}
