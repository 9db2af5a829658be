#pragma once

#include <string>

// One change below a watched folder, as a watcher backend reports it. Paths are the platform's
// own: on Linux the file system's bytes, which need not be UTF-8; on Windows UTF-8.
struct FileSystemEvent
{
    enum class Type { Created, Modified, Moved, Deleted };

    // The lower-case word for a kind of change: "created", "modified", "moved" or "deleted".
    static const char *word(Type type)
    {
        switch (type) {
        case Type::Created: return "created";
        case Type::Modified: return "modified";
        case Type::Moved: return "moved";
        case Type::Deleted: return "deleted";
        }
        return "";
    }

    bool is_directory = false;
    Type event_type = Type::Modified;
    std::string src_path;   // the path concerned; for Moved the old path ("" when moved in from outside)
    std::string dest_path;  // for Moved only: the new path ("" when moved out of the watched folder)
};
