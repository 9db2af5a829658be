#pragma once

#include "core/Path.h"

#include <QHash>

// The sizes of the files lying directly in the watch folders, as last seen: a deleted file can no
// longer be asked for its size, and a move to another file system is paired by it.
class FileSizes
{
public:
    // Looks at every file lying directly in `folder`.
    void list(const Path &folder);
    // Looks at the file again; forgets it when it is gone or no regular file.
    void look_at(const Path &file);
    // The size last seen, and the file forgotten; -1 when it was not known.
    qint64 take(const Path &file);

private:
    QHash<Path, qint64> sizes;
};
