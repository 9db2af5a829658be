#pragma once

#include <QString>

class Connection;

// A transaction on one connection, rolled back unless committed. Transactions nest: one begun
// inside another on the same connection is a savepoint of it. An inner one that ends without a
// commit (a failure inside it) undoes its own part alone; the outermost commit stores the rest.
class Transaction
{
public:
    enum class Begin {
        // Takes the write lock at once: a transaction that reads and then writes waits its turn
        // behind another writer, instead of failing when it comes to write.
        Writing,
        // Takes no lock until a statement needs one: for work that writes only a temporary table
        // until its last statement, so that no other connection waits for it meanwhile.
        Deferred,
    };

    explicit Transaction(Connection &connection, Begin begin = Begin::Writing);  // throws DatabaseError
    ~Transaction();
    void commit();  // throws DatabaseError
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    void rollback() noexcept;
    QString savepoint() const;

    Connection &connection;
    const int depth;  // 1 for the outermost
    bool open = true;
};
