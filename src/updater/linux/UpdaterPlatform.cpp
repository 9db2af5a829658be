#include "UpdaterPlatform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace UpdaterPlatform {

namespace {

std::error_code last_error()
{
    return {errno, std::generic_category()};
}

// The source's content over the target, then its permissions and both timestamps.
bool copy_with_timestamps(const fs::path &source, const fs::path &target, std::error_code &error)
{
    struct stat status = {};
    if (stat(source.c_str(), &status) != 0) {
        error = last_error();
        return false;
    }
    if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, error))
        return false;
    const timespec times[2] = {status.st_atim, status.st_mtim};
    if (chmod(target.c_str(), status.st_mode & 07777) != 0 || utimensat(AT_FDCWD, target.c_str(), times, 0) != 0) {
        error = last_error();
        return false;
    }
    return true;
}

}  // namespace

std::vector<fs::path> arguments(int argc, char **argv)
{
    return std::vector<fs::path>(argv + 1, argv + argc);
}

bool move_file(const fs::path &source, const fs::path &target, std::error_code &error)
{
    if (rename(source.c_str(), target.c_str()) == 0)
        return true;
    error = last_error();
    if (error != std::errc::cross_device_link)
        return false;
    error.clear();
    if (!copy_with_timestamps(source, target, error))
        return false;
    if (unlink(source.c_str()) != 0) {
        error = last_error();
        return false;
    }
    return true;
}

bool is_in_use(const std::error_code &error)
{
    // A rename never meets a running program here; a copy over an executable that runs does.
    return error == std::errc::text_file_busy || error == std::errc::device_or_resource_busy;
}

bool start_detached(const fs::path &executable, Process &process, std::string &error)
{
    std::string program = executable.string();
    char *const argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    // glibc reports a failed exec of the child here, with its errno.
    const int failure = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (failure != 0) {
        error = std::strerror(failure);
        return false;
    }
    process.id = pid;
    return true;
}

std::string crash_within(Process &process, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid_t(process.id), &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Still running: it becomes init's child once the updater ends, and is reaped there.
    if (ended <= 0 || !WIFSIGNALED(status))
        return {};
    return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
}

}  // namespace UpdaterPlatform
