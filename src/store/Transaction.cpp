#include "store/Transaction.h"

#include "store/Connection.h"

#include <QSqlDatabase>
#include <QSqlError>

Transaction::Transaction(Connection &connection)
    : connection(connection)
{
    QSqlDatabase db = connection.database();
    if (!db.transaction())
        Connection::fail(db.lastError());
}

Transaction::~Transaction()
{
    if (open)
        connection.database().rollback();
}

void Transaction::commit()
{
    QSqlDatabase db = connection.database();
    if (!db.commit())
        Connection::fail(db.lastError());
    open = false;
}
