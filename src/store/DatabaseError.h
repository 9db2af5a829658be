#pragma once

#include "app/Error.h"

// A failure of a database: a constraint violated, the file locked for too long, the file
// unreadable.
class DatabaseError : public Error
{
public:
    using Error::Error;
};

// A single-record lookup found nothing; callers tell it apart from every other failure.
class DoesNotExist : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};
