#pragma once

class Connection;

// A multi-statement transaction on one connection; rolled back unless committed.
class Transaction
{
public:
    explicit Transaction(Connection &connection);  // throws DatabaseError
    ~Transaction();
    void commit();  // throws DatabaseError
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Connection &connection;
    bool open = true;
};
