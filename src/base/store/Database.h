#pragma once

#include "store/Connection.h"
#include "store/DatabaseError.h"

#include <QString>

// The program database "pindle.db". Each thread has its own connection, opened on its first
// use and closed when the thread ends; every statement outside a transaction commits when it
// returns.
namespace Database {

// The database handle: names the file, touches nothing.
void set_path(const QString &file);
QString path();

// Opens this thread's connection (creating the file) and creates the tables and the indexes
// where they are absent. Throws DatabaseError.
void open_and_create_tables();

// This thread's connection, opened on first use. Throws DatabaseError.
Connection &connection();

// SQLite's data_version of this thread's connection: it changes whenever another connection
// commits.
int data_version();

}  // namespace Database
