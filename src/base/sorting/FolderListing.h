#pragma once

#include "core/Path.h"
#include "core/Result.h"

#include <QByteArray>
#include <QSet>
#include <QVector>

// What lies directly in a folder, read once: its regular files (links to files included), in the
// order the folder lists them, and the name of every entry, so that the neighbours of a file (an
// editor's marker, a partial download beside it) are looked up in the listing, not on disk.
struct FolderListing
{
    QVector<Path> files;
    static Result<FolderListing> of(const Path &folder);
    // Whether an entry of this name lies in the folder, compared as the file system compares names
    // (on Windows without regard to case).
    bool contains(const Path &file_name) const { return names.contains(key(file_name)); }

private:
    static QByteArray key(const Path &file_name);

    QSet<QByteArray> names;  // every entry's name, folders and links included
};
