#pragma once

#include "FileSystemEvent.h"

#include <functional>
#include <memory>
#include <string>

// Watches folders, each with everything below it or on its own, reporting changes on one thread
// of its own.
// Paths are formed from each folder's text exactly as given to add_folder(): folder, separator,
// relative name (no separator is added when the folder text already ends with one), so the
// parent of a file lying directly in a watched folder is textually that folder.
class FileSystemWatcher
{
public:
    using EventCallback = std::function<void(const FileSystemEvent &)>;
    using OverflowCallback = std::function<void()>;  // notifications were lost

    // The backend of the platform the program was built for.
    static std::unique_ptr<FileSystemWatcher> create();

    virtual ~FileSystemWatcher() = default;  // each backend stops and joins in its destructor

    // Starts the watcher's thread, watching no folder yet. Both callbacks run on that thread, must
    // not throw and must not call the watcher. Returns false, with a readable reason in *error,
    // when the system gives no watcher or the watcher is already running.
    virtual bool start(EventCallback on_event, OverflowCallback on_overflow, std::string *error) = 0;

    // Watches `folder`, from any thread, once started: with `recursive`, every folder below it
    // too; without, only what lies directly in it (a subfolder made or moved there is reported,
    // what happens inside it is not). A watched folder that is deleted or moved away is reported
    // as a folder deleted or moved and no longer watched; it can be added again. Returns false,
    // with "Cannot watch folder {folder}: {reason}" in *error, when the folder cannot be watched,
    // or is watched already (under this or another name).
    virtual bool add_folder(const std::string &folder, std::string *error, bool recursive = true) = 0;

    // Stops watching every folder and joins the watcher's thread; no callback runs after it
    // returns. Safe to call twice or without a successful start().
    virtual void stop() = 0;

protected:
    static bool refuse(const std::string &reason, std::string *error)
    {
        if (error)
            *error = "Cannot watch folders: " + reason;
        return false;
    }
    static bool refuse(const std::string &folder, const std::string &reason, std::string *error)
    {
        if (error)
            *error = "Cannot watch folder " + folder + ": " + reason;
        return false;
    }

    // For the backends, on their thread: pass one notification, or a loss of notifications, on.
    void report(bool is_directory, FileSystemEvent::Type type, const std::string &src, const std::string &dest = {})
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
