#include "InotifyWatcher.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

constexpr uint32_t kWatchMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM
    | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// The kernel queues IN_MOVED_TO right after its IN_MOVED_FROM, but a read can fall between them.
constexpr int kPairingWaitMs = 10;

std::string child_prefix(const std::string &folder)
{
    return !folder.empty() && folder.back() == '/' ? folder : folder + '/';
}

std::string describe(int error_number)
{
    if (error_number == ENOSPC)
        return "the limit of inotify watches (fs.inotify.max_user_watches) is reached";
    if (error_number == EMFILE)
        return "the limit of inotify instances (fs.inotify.max_user_instances) is reached";
    return std::system_category().message(error_number);
}

bool is_watch_limit(int error_number)
{
    return error_number == ENOSPC || error_number == ENOMEM;
}

}  // namespace

std::unique_ptr<FileSystemWatcher> FileSystemWatcher::create()
{
    return std::make_unique<InotifyWatcher>();
}

InotifyWatcher::~InotifyWatcher()
{
    stop();
}

bool InotifyWatcher::start(EventCallback on_event, OverflowCallback on_overflow, std::string *error)
{
    if (thread_.joinable())
        return refuse("the watcher is already running", error);
    auto fail = [&](const std::string &reason) {
        close_all();
        return refuse(reason, error);
    };

    inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_fd_ < 0)
        return fail(describe(errno));
    stop_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stop_fd_ < 0)
        return fail(describe(errno));

    on_event_ = std::move(on_event);
    on_overflow_ = std::move(on_overflow);
    thread_ = std::thread(&InotifyWatcher::run, this);
    return true;
}

bool InotifyWatcher::add_folder(const std::string &folder, std::string *error, bool recursive)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable())
        return refuse(folder, "the watcher is not running", error);
    if (watches_.count(folder) != 0)
        return refuse(folder, "it is watched already", error);
    // The folder itself may be a link to the folder to watch.
    const int wd = inotify_add_watch(inotify_fd_, folder.c_str(), kWatchMask);
    if (wd < 0)
        return refuse(folder, describe(errno), error);
    // One inode has one watch: a folder watched already under another name keeps that name.
    const auto known = folders_.find(wd);
    if (known != folders_.end())
        return refuse(folder, "it is watched already as " + known->second, error);
    folders_[wd] = folder;
    watches_[folder] = wd;
    roots_.insert(wd);
    if (!recursive)
        flat_.insert(wd);
    else if (!scan(folder, false)) {
        drop_tree(folder);
        return refuse(folder, describe(ENOSPC), error);
    }
    return true;
}

void InotifyWatcher::stop()
{
    if (thread_.joinable()) {
        const uint64_t one = 1;
        while (write(stop_fd_, &one, sizeof one) < 0 && errno == EINTR) { }
        thread_.join();
    }
    close_all();
}

void InotifyWatcher::close_all()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (inotify_fd_ >= 0)
        close(inotify_fd_);
    if (stop_fd_ >= 0)
        close(stop_fd_);
    inotify_fd_ = stop_fd_ = -1;
    roots_.clear();
    flat_.clear();
    watches_.clear();
    folders_.clear();
    moved_from_.clear();
}

void InotifyWatcher::run()
{
    pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & POLLIN)
            read_batch();
    }
}

// One read of queued events; a move whose IN_MOVED_TO is not in the batch left the watched tree.
void InotifyWatcher::read_batch()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!read_once())
        return;
    if (!moved_from_.empty()) {
        pollfd fd = {inotify_fd_, POLLIN, 0};
        if (poll(&fd, 1, kPairingWaitMs) > 0)
            read_once();
    }
    std::vector<MovedFrom> moved_out;
    moved_out.swap(moved_from_);
    for (const MovedFrom &move : moved_out) {
        if (move.is_directory)
            drop_tree(move.path);
        report(move.is_directory, FileSystemEvent::Type::Moved, move.path);
    }
}

bool InotifyWatcher::read_once()
{
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t length;
    do {
        length = read(inotify_fd_, buffer, sizeof buffer);
    } while (length < 0 && errno == EINTR);
    if (length <= 0)
        return false;
    for (const char *at = buffer; at < buffer + length;) {
        const auto *event = reinterpret_cast<const inotify_event *>(at);
        handle(*event);
        at += sizeof(inotify_event) + event->len;
    }
    return true;
}

void InotifyWatcher::handle(const inotify_event &event)
{
    if (event.mask & IN_Q_OVERFLOW) {
        // Folders created meanwhile may have gone unseen; watch them before the consumer rescans.
        std::vector<std::string> roots;
        for (const int wd : roots_) {
            if (flat_.count(wd) == 0)
                roots.push_back(folders_.at(wd));
        }
        for (const std::string &root : roots)
            add_tree(root, false);
        report_overflow();
        return;
    }
    const auto folder = folders_.find(event.wd);
    if (folder == folders_.end())
        return;  // a watch already dropped
    const bool is_root = roots_.count(event.wd) != 0;
    const bool is_flat = flat_.count(event.wd) != 0;
    if (event.mask & IN_IGNORED) {
        // A watched folder whose watch ends without its deletion or move: its file system was
        // unmounted.
        const std::string path = folder->second;
        forget(event.wd);
        if (is_root)
            report(true, FileSystemEvent::Type::Deleted, path);
        return;
    }
    if (is_root && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF))) {
        const std::string root = folder->second;
        drop_tree(root);
        report(true, (event.mask & IN_DELETE_SELF) ? FileSystemEvent::Type::Deleted : FileSystemEvent::Type::Moved,
               root);
        return;
    }
    if (event.len == 0)
        return;  // a subfolder's own events: its parent reports them by name

    const bool is_directory = event.mask & IN_ISDIR;
    const std::string path = child_prefix(folder->second) + event.name;
    if (event.mask & IN_CREATE) {
        if (is_directory && !is_flat)
            folder_arrived(path, FileSystemEvent::Type::Created, path, {});
        else if (is_directory)
            report(true, FileSystemEvent::Type::Created, path);
        else
            report(false, FileSystemEvent::Type::Created, path);
    } else if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) {
        report(is_directory, FileSystemEvent::Type::Modified, path);
    } else if (event.mask & IN_DELETE) {
        if (is_directory)
            drop_tree(path);
        report(is_directory, FileSystemEvent::Type::Deleted, path);
    } else if (event.mask & IN_MOVED_FROM) {
        moved_from_.push_back({event.cookie, is_directory, path});
    } else if (event.mask & IN_MOVED_TO) {
        moved_to(event.cookie, is_directory, path, is_flat);
    }
}

// Pairs the move with its IN_MOVED_FROM, from any folder of this instance. `into_flat`: the new
// path lies in a folder watched without its subfolders.
void InotifyWatcher::moved_to(uint32_t cookie, bool is_directory, const std::string &path, bool into_flat)
{
    const auto from = std::find_if(moved_from_.begin(), moved_from_.end(),
                                   [cookie](const MovedFrom &move) { return move.cookie == cookie; });
    const std::string src = from == moved_from_.end() ? std::string() : from->path;
    if (from != moved_from_.end())
        moved_from_.erase(from);
    if (is_directory && into_flat) {
        // Watched there only when it is a watched folder itself, renamed; a subtree that came
        // from a recursive folder stops being watched.
        const auto watched = watches_.find(src);
        if (watched != watches_.end() && roots_.count(watched->second) != 0)
            rename_tree(src, path);
        else if (watched != watches_.end())
            drop_tree(src);
        report(true, FileSystemEvent::Type::Moved, src, path);
        return;
    }
    if (is_directory && watches_.count(src) == 0) {
        folder_arrived(path, FileSystemEvent::Type::Moved, src,
                       path);  // from outside, or renamed before it was watched
        return;
    }
    if (is_directory)
        rename_tree(src, path);
    report(is_directory, FileSystemEvent::Type::Moved, src, path);
}

// A folder that appeared is watched before it is reported, so that a consumer reacting to the event
// finds it watched; then what already lies inside is reported as created.
void InotifyWatcher::folder_arrived(const std::string &folder, FileSystemEvent::Type type, const std::string &src,
                                    const std::string &dest)
{
    const int error_number = add_watch(folder);
    report(true, type, src, dest);
    if (error_number == 0 ? !scan(folder, true) : is_watch_limit(error_number))
        report_overflow();
}

// Returns 0 or the errno of inotify_add_watch; EEXIST when the folder is a watched folder under
// another name, which keeps its name.
int InotifyWatcher::add_watch(const std::string &folder)
{
    const auto watched = watches_.find(folder);
    const bool root = watched != watches_.end() && roots_.count(watched->second) != 0;
    // Symbolic links below a watched folder are not followed: their targets lie outside the tree.
    const uint32_t mask = root ? kWatchMask : kWatchMask | IN_DONT_FOLLOW;
    const int wd = inotify_add_watch(inotify_fd_, folder.c_str(), mask);
    if (wd < 0)
        return errno;
    const auto known = folders_.find(wd);
    if (known != folders_.end() && known->second != folder) {
        if (roots_.count(wd) != 0)
            return EEXIST;
        watches_.erase(known->second);
    }
    folders_[wd] = folder;
    watches_[folder] = wd;
    return 0;
}

// Watches `folder` and every folder below it; with `report`, everything found inside is reported as
// created, so what appeared before the watch existed is not missed. Returns false when the watch
// limit left part of the tree unwatched.
bool InotifyWatcher::add_tree(const std::string &folder, bool report_found)
{
    const int error_number = add_watch(folder);
    if (error_number != 0)
        return !is_watch_limit(error_number);  // a folder gone or unreadable meanwhile is no loss
    return scan(folder, report_found);
}

bool InotifyWatcher::scan(const std::string &folder, bool report_found)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return true;
    std::vector<std::string> subfolders;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = child_prefix(folder) + name;
        bool is_directory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status;
            is_directory = lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        }
        if (report_found)
            report(is_directory, FileSystemEvent::Type::Created, path);
        if (is_directory)
            subfolders.push_back(path);
    }
    closedir(dir);
    bool complete = true;
    for (const std::string &subfolder : subfolders)
        complete = add_tree(subfolder, report_found) && complete;
    return complete;
}

// A watched folder that lies below (by its text) goes with the tree, and is reported gone.
void InotifyWatcher::drop_tree(const std::string &folder)
{
    for (const auto &[path, wd] : tree_watches(folder)) {
        inotify_rm_watch(inotify_fd_, wd);  // fails harmlessly when the kernel dropped it already
        watches_.erase(path);
        folders_.erase(wd);
        flat_.erase(wd);
        if (roots_.erase(wd) != 0 && path != folder)
            report(true, FileSystemEvent::Type::Deleted, path);
    }
}

void InotifyWatcher::rename_tree(const std::string &from, const std::string &to)
{
    const auto moved = tree_watches(from);
    for (const auto &entry : moved)
        watches_.erase(entry.first);
    for (const auto &[path, wd] : moved) {
        const std::string renamed = to + path.substr(from.size());
        watches_[renamed] = wd;
        folders_[wd] = renamed;
    }
}

// The watch of `folder` and those of its subtree: a contiguous range of the sorted map.
std::vector<std::pair<std::string, int>> InotifyWatcher::tree_watches(const std::string &folder) const
{
    std::vector<std::pair<std::string, int>> found;
    const std::string prefix = child_prefix(folder);
    const auto self = watches_.find(folder);
    if (self != watches_.end() && prefix != folder)
        found.push_back(*self);
    for (auto it = watches_.lower_bound(prefix);
         it != watches_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        found.push_back(*it);
    return found;
}

void InotifyWatcher::forget(int wd)
{
    const auto folder = folders_.find(wd);
    const auto watch = watches_.find(folder->second);
    if (watch != watches_.end() && watch->second == wd)
        watches_.erase(watch);
    folders_.erase(folder);
    roots_.erase(wd);
    flat_.erase(wd);
}
