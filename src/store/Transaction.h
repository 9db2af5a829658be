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
    explicit Transaction(Connection &connection);  // throws DatabaseError
    ~Transaction();
    void commit();  // throws DatabaseError
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    void rollback() noexcept;

    Connection &connection;
    bool open = true;
};
