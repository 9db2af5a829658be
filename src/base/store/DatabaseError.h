#pragma once

#include "core/Error.h"

// A failure of a database: a constraint violated, the file locked for too long, the file
// unreadable.
class DatabaseError : public Error
{
public:
    using Error::Error;
    DatabaseError(const QString &text, bool locked)
        : Error(text)
        , is_locked(locked)
    { }

    // Another connection held the file longer than the wait for a lock: trying again later may
    // succeed, trying at once will not.
    bool locked() const { return is_locked; }

private:
    bool is_locked = false;
};

// A single-record lookup found nothing; callers tell it apart from every other failure.
class DoesNotExist : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};
