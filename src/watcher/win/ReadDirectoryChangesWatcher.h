#pragma once

#include "FileSystemWatcher.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// ReadDirectoryChangesW backend: one folder handle per watched folder, each with one overlapped
// read that watches its whole subtree or the folder alone; one thread waits for all of them. A
// rename between two watched folders comes as a removal from one and an addition to the other.
class ReadDirectoryChangesWatcher : public FileSystemWatcher
{
public:
    ~ReadDirectoryChangesWatcher() override;
    bool start(EventCallback on_event, OverflowCallback on_overflow, std::string *error) override;
    bool add_folder(const std::string &folder, std::string *error, bool recursive = true) override;
    void stop() override;

private:
    struct Watch
    {
        ~Watch();
        bool request();

        std::string root;
        bool recursive = true;
        std::string prefix;  // root ending in a separator: the start of every reported path
        // The folders below the root, because a removal names only the path, and a folder that is
        // gone can no longer be asked.
        std::set<std::string> folders;
        HANDLE directory = INVALID_HANDLE_VALUE;
        HANDLE io_event = nullptr;
        OVERLAPPED overlapped = {};
        bool pending = false;       // a read is issued and not yet taken
        std::vector<DWORD> buffer;  // ReadDirectoryChangesW wants a DWORD-aligned buffer
        DWORD volume = 0;           // with `index`, the folder under any name
        ULONGLONG index = 0;
    };

    void run();
    bool take_changes(Watch &watch);
    void handle(Watch &watch, const char *changes, size_t size);
    static void remember_folder(Watch &watch, const std::string &path);
    static void remember_folders_in(Watch &watch, const std::string &prefix);
    static bool forget_folder(Watch &watch, const std::string &path);
    void close_all();

    // Guards watches_: the watcher's thread reads changes while add_folder() adds a folder.
    std::mutex mutex_;
    std::vector<std::unique_ptr<Watch>> watches_;
    HANDLE stop_event_ = nullptr;
    HANDLE added_event_ = nullptr;  // a folder was added: the thread waits for its handle too
    std::thread thread_;
};
