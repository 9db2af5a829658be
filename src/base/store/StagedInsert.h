#pragma once

#include "store/Connection.h"
#include "store/Transaction.h"

#include <QString>
#include <QStringList>
#include <functional>

// Many new rows for one table of the program database, stored all or none. They are gathered in
// a temporary table of this thread's connection, which no other connection sees or waits for,
// and copied into the table by one statement at the end: the table is locked for writing only
// while that copy runs, not while the rows come in. Everything happens in one transaction on
// this thread's connection, rolled back unless store() ends.
class StagedInsert
{
public:
    // The table and the columns that each row gives, in order. Throws DatabaseError.
    StagedInsert(const QString &table, const QStringList &columns);
    ~StagedInsert();
    StagedInsert(const StagedInsert &) = delete;
    StagedInsert &operator=(const StagedInsert &) = delete;

    void add(const Connection::Values &values);  // throws DatabaseError
    // Copies the rows into the table in the order they were added, new ids ascending; `commit`
    // is asked last and the copy is rolled back when it says no. Returns whether the rows were
    // stored. Throws DatabaseError.
    bool store(const std::function<bool()> &commit);

private:
    Connection &connection;
    const QVariant cache_size;  // the connection's own, given back at the end
    Transaction transaction;
    const QString table;
    const QString staging;
    const QString columns;
    const QString insert;
};
