#pragma once

class Connection;

// A transaction on one connection, rolled back unless committed. Transactions nest: one begun
// inside another on the same connection joins it, and its commit leaves the decision to the
// outermost. One that ends without a commit (a failure inside it) spoils the whole: the
// outermost commit then rolls everything back and throws DatabaseError, so a caller that
// catches an inner failure never stores half of the work.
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

    Connection &connection;
    bool open = true;
};
