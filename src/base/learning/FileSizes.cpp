/*
 * Keeps the last seen size of each file lying directly in a watch folder. list and look_at fill it
 * and take drains it, so a deleted file's size is still known when its copy appears elsewhere.
 */
#include "learning/FileSizes.h"

#include <filesystem>

namespace fs = std::filesystem;

void FileSizes::list(const Path &folder)
{
    std::error_code failure;
    // A folder that cannot be opened, or an iteration that fails part-way, ends the listing
    // quietly with what was seen so far.
    for (fs::directory_iterator entry(folder.fs(), failure), end; !failure && entry != end; entry.increment(failure)) {
        look_at(folder.join(Path::from_fs(entry->path().filename())));
    }
}

void FileSizes::look_at(const Path &file)
{
    std::error_code failure;
    const bool regular = fs::is_regular_file(file.fs(), failure);
    // Directories and files whose size cannot be read are removed rather than kept at 0, so take
    // answers -1 for them.
    const std::uintmax_t size = regular ? fs::file_size(file.fs(), failure) : 0;
    if (!regular || failure)
        sizes.remove(file);
    else
        sizes.insert(file, qint64(size));
}

qint64 FileSizes::take(const Path &file)
{
    const auto found = sizes.find(file);
    if (found == sizes.end())
        return -1;
    const qint64 size = found.value();
    sizes.erase(found);
    return size;
}
