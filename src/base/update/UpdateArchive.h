#pragma once

#include "core/Result.h"

#include <QString>

// The zip archive of an update, unpacked into the update folder with libarchive.
namespace UpdateArchive {

// Unpacks every entry into the folder, keeping the entries' relative paths. Nothing is written
// unless every entry passes first: no absolute path, no drive, no ".." component, no second entry
// of a name, no link that leads out of the folder (resolved through the archive's other links) or
// that another entry is written through, no device or FIFO, at most 1 GiB unpacked and no entry
// over 100 times its compressed size (an entry counting the size its header declares where that is
// more than its data gives, for the file is extended to it), and the executable under
// `executable_name` at the top level as a regular file. An unpacking that fails all the same takes
// away every entry it had written. A failure says why not.
Result<> unpack(const QString &archive_path, const QString &folder, const QString &executable_name);

}  // namespace UpdateArchive
