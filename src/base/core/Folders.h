#pragma once

#include "core/Path.h"
#include "core/Result.h"

#include <QString>
#include <functional>

// Creating and listing folders, with the reason when it fails.
namespace Folders {

// Creates the folder and any missing parents; a folder that is already there is no failure.
// A failure carries a readable reason.
Result<> make_path(const QString &folder);

// One entry lying directly in a listed folder.
struct Entry
{
    Path name;
    Path path;               // the folder joined with the name
    bool is_file = false;    // a regular file, or a link to one
    bool is_folder = false;  // a folder itself, not a link to one
};

// Hands each entry of the folder to `visit` in the order the folder lists them, until `visit`
// returns false. The listing's own entry types serve, so only links cost a lookup. Fails with the
// system's reason when the folder can't be read to its end.
Result<> list(const Path &folder, const std::function<bool(const Entry &)> &visit);

// The outermost of the folders that making `folder` with its parents creates: the one just below
// its nearest existing parent (`folder` itself when its parent exists).
Path outermost_missing(const Path &folder);

}  // namespace Folders
