#pragma once

#include "FileSystemWatcher.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

// ReadDirectoryChangesW backend: one overlapped read on the folder handle watches the whole subtree.
class ReadDirectoryChangesWatcher : public FileSystemWatcher
{
public:
    ~ReadDirectoryChangesWatcher() override;
    bool start(const std::string &folder, EventCallback on_event, OverflowCallback on_overflow,
               std::string *error) override;
    void stop() override;

private:
    void run();
    bool request();
    void handle(const char *changes, size_t size);
    void remember_folder(const std::string &path);
    void remember_folders_in(const std::string &prefix);
    bool forget_folder(const std::string &path);
    void end_watch();
    void close_all();

    std::string root_;
    std::string prefix_;  // root_ ending in a separator: the start of every reported path
    // The folders below the root, because a removal names only the path, and a folder that is
    // gone can no longer be asked. Used on the watcher's thread only, once started.
    std::set<std::string> folders_;
    HANDLE directory_ = INVALID_HANDLE_VALUE;
    HANDLE io_event_ = nullptr;
    HANDLE stop_event_ = nullptr;
    OVERLAPPED overlapped_ = {};
    std::vector<DWORD> buffer_;  // ReadDirectoryChangesW wants a DWORD-aligned buffer
    std::thread thread_;
};
