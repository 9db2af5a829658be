#pragma once

#include <QString>
#include <stdexcept>

// A file that was to be sorted cannot be read: it vanished or cannot be accessed.
class FileAccessError : public std::runtime_error
{
public:
    explicit FileAccessError(const QString &message) : std::runtime_error(message.toStdString()) {}
};
