#include "CopyFinishedHook.h"

#include "SafeMove.h"

#include <mutex>

namespace SafeMove {

namespace {

// A process-wide test seam: the moves that reach it run on the sorting worker, far below any
// call a test could hand it to, so the hook belongs to the process. The lock lets a test set it
// while a worker moves files; the hook runs outside the lock.
std::mutex hook_lock;
std::function<void()> copy_finished_hook;

}  // namespace

void set_copy_finished_hook(std::function<void()> hook)
{
    const std::lock_guard<std::mutex> lock(hook_lock);
    copy_finished_hook = std::move(hook);
}

void run_copy_finished_hook()
{
    std::function<void()> hook;
    {
        const std::lock_guard<std::mutex> lock(hook_lock);
        hook = copy_finished_hook;
    }
    if (hook)
        hook();
}

}  // namespace SafeMove
