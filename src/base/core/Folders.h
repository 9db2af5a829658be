#pragma once

#include <QString>

// Creating folders, with the reason when it fails.
namespace Folders {

// Creates the folder and any missing parents; a folder that is already there is no failure.
// Returns false with a readable reason in *reason.
bool make_path(const QString &folder, QString *reason);

}  // namespace Folders
