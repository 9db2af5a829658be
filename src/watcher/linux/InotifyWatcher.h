#pragma once

#include "FileSystemWatcher.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct inotify_event;

// inotify backend: one instance for every watched folder, one watch per folder of each tree, kept
// in a sorted path map so that a folder moved away or deleted drops the watches of its whole
// subtree at once. One instance pairs a rename between any two of its folders by its cookie.
class InotifyWatcher : public FileSystemWatcher
{
public:
    ~InotifyWatcher() override;
    bool start(EventCallback on_event, OverflowCallback on_overflow, std::string *error) override;
    bool add_folder(const std::string &folder, std::string *error, bool recursive = true) override;
    void stop() override;

private:
    struct MovedFrom
    {
        uint32_t cookie;
        bool is_directory;
        std::string path;
    };

    void run();
    void read_batch();
    bool read_once();
    void handle(const inotify_event &event);
    void moved_to(uint32_t cookie, bool is_directory, const std::string &path, bool into_flat);
    int add_watch(const std::string &folder);
    void folder_arrived(const std::string &folder, FileSystemEvent::Type type, const std::string &src,
                        const std::string &dest);
    bool add_tree(const std::string &folder, bool report_found);
    bool scan(const std::string &folder, bool report_found);
    void drop_tree(const std::string &folder);
    void rename_tree(const std::string &from, const std::string &to);
    std::vector<std::pair<std::string, int>> tree_watches(const std::string &folder) const;
    void forget(int wd);
    void close_all();

    // Guards everything below: the watcher's thread handles events while add_folder() adds a tree.
    std::mutex mutex_;
    int inotify_fd_ = -1;
    int stop_fd_ = -1;
    std::set<int> roots_;                           // watch descriptors of the folders given to add_folder()
    std::set<int> flat_;                            // those of them watched without their subfolders
    std::map<std::string, int> watches_;            // folder path -> watch descriptor
    std::unordered_map<int, std::string> folders_;  // watch descriptor -> folder path
    std::vector<MovedFrom> moved_from_;             // waiting for their IN_MOVED_TO
    std::thread thread_;
};
