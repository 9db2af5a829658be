#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// What the updater needs from the system, in a Linux and a Windows form.
namespace UpdaterPlatform {

// The command-line arguments after the program's name, as paths (on Windows read in UTF-16).
std::vector<std::filesystem::path> arguments(int argc, char **argv);

// Moves a file: renames it where the system allows it, replacing a file at the target; otherwise
// (another volume) copies it over the target with its timestamps and permissions, then deletes
// the source. Returns false with the reason in `error`.
bool move_file(const std::filesystem::path &source, const std::filesystem::path &target, std::error_code &error);

// Whether a move failed because another process holds the file (on Windows, a program that is
// still running or still ending).
bool is_in_use(const std::error_code &error);

// A process started by start_detached(), to be watched for a while.
struct Process
{
    std::intptr_t id = 0;  // the process id on Linux, its handle on Windows
};

// Starts the executable as an independent process without arguments and does not wait for it.
// Returns false with the system's description in `error`.
bool start_detached(const std::filesystem::path &executable, Process &process, std::string &error);

// Watches the process for at most `limit`: returns an empty text when it is still running then or
// has ended on its own, otherwise how it crashed (a signal on Linux, an exception on Windows). The
// process is not watched afterwards.
std::string crash_within(Process &process, std::chrono::milliseconds limit);

}  // namespace UpdaterPlatform
