#pragma once

#include "core/Path.h"

#include <QString>

// Whether the rules as they stand would already send a file to a folder, decided as a sort
// decides which rule takes a file.
namespace RuleCoverage {

// `file`: a path in a watch folder (it need not exist). Throws DatabaseError.
bool sends_there(const Path &file, const QString &destination);

}  // namespace RuleCoverage
