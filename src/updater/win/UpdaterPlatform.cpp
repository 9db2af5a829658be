/*
 * Windows form of the updater's system functions. Arguments are read as UTF-16 from the process's
 * own command line. Files are moved with MoveFileExW, falling back to copy-and-delete across
 * volumes. The new executable is started detached, and its process handle goes through Process
 * from start_detached to crash_within, which waits on it and then closes it.
 */
#include "UpdaterPlatform.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>

namespace fs = std::filesystem;

namespace UpdaterPlatform {

namespace {

std::error_code last_error()
{
    return {int(GetLastError()), std::system_category()};
}

}  // namespace

std::vector<fs::path> arguments(int, char **)
{
    int count = 0;
    // argc and argv are not used. The UTF-16 command line is split instead, and its first entry,
    // the program name, is skipped by starting at 1.
    wchar_t **texts = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<fs::path> paths;
    for (int i = 1; i < count; ++i)
        paths.emplace_back(texts[i]);
    LocalFree(texts);
    return paths;
}

bool move_file(const fs::path &source, const fs::path &target, std::error_code &error)
{
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    error = last_error();
    // Only a move to another volume falls back to copying; any other failure, such as a held file,
    // goes back with its code.
    if (error.value() != ERROR_NOT_SAME_DEVICE)
        return false;
    error.clear();
    // CopyFileW keeps the times and attributes.
    if (!CopyFileW(source.c_str(), target.c_str(), FALSE) || !DeleteFileW(source.c_str())) {
        error = last_error();
        return false;
    }
    return true;
}

bool is_in_use(const std::error_code &error)
{
    // A program that is still running or still ending can make replacing its file fail with
    // ERROR_ACCESS_DENIED, so that code counts as in use too.
    return error.value() == ERROR_SHARING_VIOLATION || error.value() == ERROR_LOCK_VIOLATION
        || error.value() == ERROR_ACCESS_DENIED;
}

bool start_detached(const fs::path &executable, Process &started, std::string &error)
{
    // Quoting keeps a path with spaces as one argument; the child gets no other arguments.
    std::wstring command_line = L"\"" + executable.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(executable.c_str(), command_line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                        nullptr, &startup, &process)) {
        error = std::system_category().message(int(GetLastError()));
        return false;
    }
    CloseHandle(process.hThread);
    // The process handle stays open so that crash_within can wait on it and read the exit code.
    started.id = std::intptr_t(process.hProcess);
    return true;
}

std::string crash_within(Process &process, std::chrono::milliseconds limit)
{
    const HANDLE handle = HANDLE(process.id);
    DWORD code = STILL_ACTIVE;
    const bool ended = WaitForSingleObject(handle, DWORD(limit.count())) == WAIT_OBJECT_0;
    if (ended)
        GetExitCodeProcess(handle, &code);
    CloseHandle(handle);
    process.id = 0;
    // An unhandled exception ends a program with its NTSTATUS error code (0xC0000005, ...).
    if (!ended || code < 0xC0000000)
        return {};
    // For example, code 0xC0000005 gives "exception 0xC0000005", 20 characters, which fits in the
    // 32-byte buffer.
    char text[32];
    std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
    return text;
}

}  // namespace UpdaterPlatform
