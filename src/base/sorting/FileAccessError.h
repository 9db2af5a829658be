#pragma once

#include "core/Error.h"

// A file that was to be sorted cannot be read: it vanished or cannot be accessed.
class FileAccessError : public Error
{
public:
    using Error::Error;
};
