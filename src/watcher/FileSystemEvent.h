#pragma once

#include <string>

// One change below a watched folder, as a watcher backend reports it. Paths are UTF-8 text.
struct FileSystemEvent
{
    bool is_directory = false;
    std::string event_type;  // "created", "modified", "moved" or "deleted"
    std::string src_path;    // the path concerned; for "moved" the old path ("" when moved in from outside)
    std::string dest_path;   // for "moved" only: the new path ("" when moved out of the watched folder)
};
