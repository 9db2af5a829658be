/*
 * Fills the name-based facts from the path's last component; size and times are passed through.
 */
#include "sorting/FileFacts.h"

#include "sorting/Keyword.h"

FileFacts FileFacts::of(const Path &path, qint64 size, qint64 modified, qint64 changed)
{
    const Path file_name = path.file_name();
    return FileFacts{path, Keyword::subject(file_name), file_name.extension(), size, modified, changed};
}
