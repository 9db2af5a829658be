#pragma once

#include "core/Error.h"

// A failure of a database: a constraint violated, the file locked for too long, the file
// unreadable.
class DatabaseError : public Error
{
public:
    // What SQLite's result code says, where a caller acts on it.
    enum class Cause {
        Other,
        // Another connection held the file longer than the wait for a lock: trying again later
        // may succeed, trying at once will not.
        Locked,
        // A row that a unique index or the primary key already holds.
        Duplicate,
    };

    using Error::Error;
    DatabaseError(const QString &text, Cause cause)
        : Error(text)
        , cause(cause)
    { }

    bool locked() const { return cause == Cause::Locked; }
    bool duplicate() const { return cause == Cause::Duplicate; }

private:
    Cause cause = Cause::Other;
};

// A single-record lookup found nothing; callers tell it apart from every other failure.
class DoesNotExist : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};
