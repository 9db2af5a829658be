#pragma once

#include "core/Error.h"

#include <QString>

// The saved watch folder, kept in "default_path.txt" in the program folder.
namespace DefaultPath {

// Thrown when the program folder cannot be created.
class FolderError : public Error
{
public:
    using Error::Error;
};

// Returns the saved watch folder, trimmed; writes the Desktop folder first when the file is
// missing, and falls back to it (with a line on standard output) when the file can't be read.
QString load_default_path();

// Replaces the file's text atomically, so a failed write keeps the old content; a failure is
// reported on standard output only.
void save_default_path(const QString &path);

}  // namespace DefaultPath

using DefaultPath::load_default_path;
using DefaultPath::save_default_path;
