/*
 * Declares the Windows FileSystemWatcher over one folder handle, with two event handles, an
 * OVERLAPPED record, a change buffer and a worker thread as its state. start takes the folder and
 * the event and overflow callbacks and reports failure through the error text. stop and the
 * destructor end the watch.
 */
#pragma once

#include "sorting/watcher/FileSystemWatcher.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

// ReadDirectoryChangesW backend: one overlapped read on the folder handle watches the whole subtree.
class ReadDirectoryChangesWatcher : public FileSystemWatcher {
public:
    ~ReadDirectoryChangesWatcher() override;
    bool start(const std::string &folder, EventCallback on_event, OverflowCallback on_overflow,
               std::string *error) override;
    void stop() override;

private:
    void run();
    bool request();
    void handle(const char *changes, size_t size);
    void end_watch();
    void close_all();

    std::string root_;
    // The folder handle starts at INVALID_HANDLE_VALUE, the value CreateFileW gives on failure,
    // while the event handles use null for "not created".
    HANDLE directory_ = INVALID_HANDLE_VALUE;
    HANDLE io_event_ = nullptr;
    HANDLE stop_event_ = nullptr;
    OVERLAPPED overlapped_ = {};
    std::vector<DWORD> buffer_;  // ReadDirectoryChangesW wants a DWORD-aligned buffer
    std::thread thread_;
};
