#pragma once

#include <QStringList>

// The folders where the user's own moves are looked for: the user's folders for documents,
// pictures, music, videos and downloads (on Linux as user-dirs.dirs names them), the destinations
// of the rules, and the folders lying directly in each. Watch folders are not among them.
namespace LearningFolders {

// Existing folders, each once, as FilePath keeps paths. Throws DatabaseError.
QStringList list(const QStringList &watch_folders);

}  // namespace LearningFolders
