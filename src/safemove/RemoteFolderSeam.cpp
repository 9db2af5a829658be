#include "RemoteFolderSeam.h"

#include <mutex>

namespace SafeMove {

namespace {

// Process-wide, as the copy-finished hook: the sorting worker asks, a test sets it.
std::mutex seam_lock;
Path remote_folder;

}  // namespace

void set_remote_folder_for_tests(const Path &folder)
{
    const std::lock_guard<std::mutex> lock(seam_lock);
    remote_folder = folder;
}

bool is_remote_for_tests(const Path &folder)
{
    const std::lock_guard<std::mutex> lock(seam_lock);
    return !remote_folder.empty() && folder == remote_folder;
}

}  // namespace SafeMove
