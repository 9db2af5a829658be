#pragma once

#include "FileSystemEvent.h"

#include <functional>
#include <memory>
#include <string>

// Watches one folder and everything below it, reporting changes on a thread of its own.
// Paths are formed from the folder text exactly as given to start(): folder, separator, relative
// name (no separator is added when the folder text already ends with one), so the parent of a file
// lying directly in the folder is textually that folder.
class FileSystemWatcher
{
public:
    using EventCallback = std::function<void(const FileSystemEvent &)>;
    using OverflowCallback = std::function<void()>;  // notifications were lost

    // The backend of the platform the program was built for.
    static std::unique_ptr<FileSystemWatcher> create();

    virtual ~FileSystemWatcher() = default;  // each backend stops and joins in its destructor

    // Starts watching `folder` recursively. Both callbacks run on the watcher's thread and must not
    // throw. Returns false, with a readable reason in *error, when the folder cannot be watched or
    // the watcher is already running.
    virtual bool start(const std::string &folder, EventCallback on_event, OverflowCallback on_overflow,
                       std::string *error) = 0;

    // Stops watching and joins the watcher's thread; no callback runs after it returns.
    // Safe to call twice or without a successful start().
    virtual void stop() = 0;

protected:
    // The text of every start() failure: "Cannot watch folder {folder}: {reason}".
    static bool refuse(const std::string &folder, const std::string &reason, std::string *error)
    {
        if (error)
            *error = "Cannot watch folder " + folder + ": " + reason;
        return false;
    }

    // For the backends, on their thread: pass one notification, or a loss of notifications, on.
    void report(bool is_directory, const char *type, const std::string &src, const std::string &dest = {})
    {
        if (on_event_)
            on_event_(FileSystemEvent{is_directory, type, src, dest});
    }
    void report_overflow()
    {
        if (on_overflow_)
            on_overflow_();
    }

    EventCallback on_event_;
    OverflowCallback on_overflow_;
};
