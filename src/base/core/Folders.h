#pragma once

#include "core/Result.h"

#include <QString>

// Creating folders, with the reason when it fails.
namespace Folders {

// Creates the folder and any missing parents; a folder that is already there is no failure.
// A failure carries a readable reason.
Result<> make_path(const QString &folder);

}  // namespace Folders
