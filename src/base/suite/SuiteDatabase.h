#pragma once

#include "suite/ProgramInfo.h"

#include <QString>
#include <memory>
#include <optional>

class Connection;

// The suite database "MasterDB.db" in the suite's DB folder, shared with the maker's other
// programs. Every operation opens a connection of its own and closes it again, so no lock or
// snapshot of the shared file outlives the operation. Failures throw DatabaseError.
namespace SuiteDatabase {

// A new connection to the file, which is made where missing; a lock held by another program is
// waited for up to 5 seconds. A statement past its time is interrupted and fails: during a
// start-up, when the start-up's statements have taken [hub] timeout_ms together (the time spent
// waiting for the hub aside); otherwise when the operation has taken [hub] timeout_ms.
std::unique_ptr<Connection> open();

// The start-up's statements from now on share one time, until end_start_up().
void begin_start_up();
void end_start_up();

// Makes the DB folder with its parents where missing.
void ensure_db_directory_exists();

// The start-up step: the folder, the tables `program_info` and `themes` where absent, then the
// theme catalogue sync for this program.
void check_and_initialize_db();

// The stored record whose program_name is the given text, with all the row's columns in table
// order; empty when there is none.
std::optional<ProgramInfo> fetch_program_info(const QString &program_name);

// Adds or replaces the row of the record's program_id (INSERT OR REPLACE of the twelve members).
void store_program_info(const ProgramInfo &record);

// Makes the `Log` table where absent.
void initializeDatabase();

}  // namespace SuiteDatabase
