#pragma once

#include "store/DatabaseError.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>

// The program database "pindle.db". Each thread has its own connection, opened on its first
// query and closed when the thread ends; every statement commits when it returns.
namespace Database {

// The database handle: names the file, touches nothing.
void set_path(const QString &file);
QString path();

// Opens this thread's connection (creating the file) and creates the tables and the index
// where they are absent. Throws DatabaseError.
void open_and_create_tables();

// Runs one statement on this thread's connection; the prepared statement is kept for reuse.
// Throws DatabaseError.
QSqlQuery &run(const QString &sql, std::initializer_list<QVariant> values = {});

// The database's own description of the last failure on this thread's connection.
QString last_error();

// A multi-statement transaction on this thread's connection; rolled back unless committed.
class Transaction
{
public:
    Transaction();
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    bool open = true;
};

// SQLite's data_version of this thread's connection: it changes whenever another connection
// commits.
int data_version();

bool is_unique_violation(const DatabaseError &error);

}  // namespace Database
