#pragma once

#include <stdexcept>
#include <QString>

// A failure of the program database: a constraint violated, the file locked for too long,
// the file unreadable.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// A single-record lookup found nothing; callers tell it apart from every other failure.
class DoesNotExist : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};
