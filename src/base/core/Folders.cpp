/*
 * Creates folders with their parents, lists a folder's entries and finds which parents are still
 * missing, turning std::filesystem error codes into an Error with the system's text. The functions
 * share no state. list() and outermost_missing() work on Path and its fs() form; make_path() takes
 * FilePath's escaped text.
 */
#include "core/Folders.h"

#include "core/FilePath.h"

#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace Folders {

Result<> make_path(const QString &folder)
{
    const QFileInfo existing(folder);
    // A plain file in the way is reported with its own reason before create_directories is asked.
    if (existing.exists() && !existing.isDir())
        return Error(QStringLiteral("a file with that name is already there"));
    std::error_code error;
    fs::create_directories(FilePath::to_fs(folder), error);
    if (error)
        return Error(QString::fromLocal8Bit(error.message().c_str()));
    return {};
}

Result<> list(const Path &folder, const std::function<bool(const Entry &)> &visit)
{
    std::error_code failure;
    // The error_code forms never throw; a failure on opening or on any step ends the loop and is
    // reported below.
    for (fs::directory_iterator entry(folder.fs(), failure), end; !failure && entry != end; entry.increment(failure)) {
        std::error_code unknown;  // an entry whose type can't be read is neither kind
        const Path name = Path::from_fs(entry->path().filename());
        const Entry found{name, folder.join(name), entry->is_regular_file(unknown),
                          entry->is_directory(unknown) && !entry->is_symlink(unknown)};
        if (!visit(found))
            return {};
    }
    if (failure)
        return Error(QString::fromLocal8Bit(failure.message().c_str()));
    return {};
}

Path outermost_missing(const Path &folder)
{
    Path outermost = folder;
    std::error_code failure;
    // Climbs while the parent is missing, stopping at an empty parent or at one equal to itself.
    // For example, "/a/b/c" with "/a" present gives "/a/b".
    for (Path parent = folder.parent(); !parent.is_empty() && parent != outermost && !fs::exists(parent.fs(), failure);
         parent = parent.parent())
        outermost = parent;
    return outermost;
}

}  // namespace Folders
