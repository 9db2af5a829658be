#pragma once

#include "core/Path.h"

// A file the user moved by hand out of a watch folder into a learning folder.
struct ManualMove
{
    Path source;  // where it lay in the watch folder
    Path target;  // where it lies now
};
