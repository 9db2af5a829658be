#include "ReadDirectoryChangesWatcher.h"

namespace {

constexpr DWORD kBufferBytes = 64 * 1024;  // the largest a network share accepts
constexpr DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_ATTRIBUTES
    | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

std::wstring to_wide(const std::string &text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string to_utf8(const wchar_t *text, int length)
{
    if (length == 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string describe(DWORD error_code)
{
    wchar_t *message = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error_code, 0, reinterpret_cast<wchar_t *>(&message), 0, nullptr);
    std::string text = length ? to_utf8(message, int(length)) : "error " + std::to_string(error_code);
    LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

bool is_directory(const std::string &path)
{
    const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::unique_ptr<FileSystemWatcher> FileSystemWatcher::create()
{
    return std::make_unique<ReadDirectoryChangesWatcher>();
}

ReadDirectoryChangesWatcher::~ReadDirectoryChangesWatcher()
{
    stop();
}

ReadDirectoryChangesWatcher::Watch::~Watch()
{
    if (pending) {
        CancelIoEx(directory, &overlapped);
        DWORD ignored = 0;
        GetOverlappedResult(directory, &overlapped, &ignored, TRUE);
    }
    if (directory != INVALID_HANDLE_VALUE)
        CloseHandle(directory);
    if (io_event)
        CloseHandle(io_event);
}

bool ReadDirectoryChangesWatcher::Watch::request()
{
    ResetEvent(io_event);
    overlapped = {};
    overlapped.hEvent = io_event;
    pending = ReadDirectoryChangesW(directory, buffer.data(), kBufferBytes, recursive ? TRUE : FALSE, kFilter, nullptr,
                                    &overlapped, nullptr);
    return pending;
}

bool ReadDirectoryChangesWatcher::start(EventCallback on_event, OverflowCallback on_overflow, std::string *error)
{
    if (thread_.joinable())
        return refuse("the watcher is already running", error);
    stop_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    added_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop_event_ || !added_event_) {
        const std::string reason = describe(GetLastError());
        close_all();
        return refuse(reason, error);
    }
    on_event_ = std::move(on_event);
    on_overflow_ = std::move(on_overflow);
    thread_ = std::thread(&ReadDirectoryChangesWatcher::run, this);
    return true;
}

bool ReadDirectoryChangesWatcher::add_folder(const std::string &folder, std::string *error, bool recursive)
{
    if (!thread_.joinable())
        return refuse(folder, "the watcher is not running", error);
    const std::wstring wide = to_wide(folder);
    if (wide.empty())
        return refuse(folder, folder.empty() ? "the path is empty" : "the path is not valid UTF-8", error);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return refuse(folder, describe(GetLastError()), error);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return refuse(folder, "not a folder", error);
    auto watch = std::make_unique<Watch>();
    watch->directory =
        CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (watch->directory == INVALID_HANDLE_VALUE)
        return refuse(folder, describe(GetLastError()), error);
    BY_HANDLE_FILE_INFORMATION identity = {};
    watch->io_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!watch->io_event || !GetFileInformationByHandle(watch->directory, &identity))
        return refuse(folder, describe(GetLastError()), error);
    watch->volume = identity.dwVolumeSerialNumber;
    watch->index = (ULONGLONG(identity.nFileIndexHigh) << 32) | identity.nFileIndexLow;
    watch->root = folder;
    watch->recursive = recursive;
    const bool separated = folder.back() == '\\' || folder.back() == '/';
    watch->prefix = separated ? folder : folder + '\\';
    watch->buffer.assign(kBufferBytes / sizeof(DWORD), 0);
    // The first read is issued here, so that changes made as soon as this returns are recorded.
    if (!watch->request())
        return refuse(folder, describe(GetLastError()), error);
    // Listed after the first read is issued: a folder made meanwhile is also reported as added.
    remember_folders_in(*watch, watch->prefix);

    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &other : watches_) {
        if (other->volume == watch->volume && other->index == watch->index)
            return refuse(folder, "it is watched already as " + other->root, error);
    }
    if (watches_.size() + 2 >= MAXIMUM_WAIT_OBJECTS)
        return refuse(folder, "too many folders are watched", error);
    watches_.push_back(std::move(watch));
    SetEvent(added_event_);
    return true;
}

void ReadDirectoryChangesWatcher::stop()
{
    if (thread_.joinable()) {
        SetEvent(stop_event_);
        thread_.join();
    }
    close_all();
}

void ReadDirectoryChangesWatcher::close_all()
{
    std::lock_guard<std::mutex> lock(mutex_);
    watches_.clear();
    if (stop_event_)
        CloseHandle(stop_event_);
    if (added_event_)
        CloseHandle(added_event_);
    stop_event_ = added_event_ = nullptr;
}

// Only this thread removes a watch, and add_folder() only appends, so the handles waited for keep
// their places until the next turn.
void ReadDirectoryChangesWatcher::run()
{
    for (;;) {
        std::vector<HANDLE> events{stop_event_, added_event_};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto &watch : watches_)
                events.push_back(watch->io_event);
        }
        const DWORD woke = WaitForMultipleObjects(DWORD(events.size()), events.data(), FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0 + 1) {
            ResetEvent(added_event_);
            continue;
        }
        if (woke < WAIT_OBJECT_0 + 2 || woke >= WAIT_OBJECT_0 + events.size())
            return;  // asked to stop, or the wait itself failed
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t index = woke - WAIT_OBJECT_0 - 2;
        if (!take_changes(*watches_[index])) {
            // The folder can no longer be read: it is reported gone, deleted or not, so that whoever
            // watches it adds it again once it can be read.
            report(true, FileSystemEvent::Type::Deleted, watches_[index]->root);
            watches_.erase(watches_.begin() + long(index));
        }
    }
}

// Hands on what the finished read brought and issues the next; false when the folder can no
// longer be read.
bool ReadDirectoryChangesWatcher::take_changes(Watch &watch)
{
    watch.pending = false;
    DWORD size = 0;
    if (!GetOverlappedResult(watch.directory, &watch.overlapped, &size, FALSE)) {
        if (GetLastError() != ERROR_NOTIFY_ENUM_DIR)
            return false;
        size = 0;
    }
    // Copied before the next read is issued, so that the system records new changes meanwhile.
    const char *data = reinterpret_cast<const char *>(watch.buffer.data());
    const std::vector<char> changes(data, data + size);
    const bool watching = watch.request();
    if (changes.empty())
        report_overflow();  // the system's change buffer overflowed
    else
        handle(watch, changes.data(), changes.size());
    return watching;
}

void ReadDirectoryChangesWatcher::handle(Watch &watch, const char *changes, size_t size)
{
    // An old name waits for its new name; without one, the item left the watched folder.
    bool renamed = false;
    std::string renamed_from;
    auto flush_moved_out = [&] {
        if (renamed)
            report(forget_folder(watch, renamed_from), FileSystemEvent::Type::Moved, renamed_from);
        renamed = false;
    };
    for (size_t offset = 0; offset + sizeof(FILE_NOTIFY_INFORMATION) <= size;) {
        const auto *info = reinterpret_cast<const FILE_NOTIFY_INFORMATION *>(changes + offset);
        const std::string path = watch.prefix + to_utf8(info->FileName, int(info->FileNameLength / sizeof(WCHAR)));
        switch (info->Action) {
        case FILE_ACTION_ADDED: {
            const bool folder = is_directory(path);
            if (folder)
                remember_folder(watch, path);
            report(folder, FileSystemEvent::Type::Created, path);
            break;
        }
        case FILE_ACTION_REMOVED: report(forget_folder(watch, path), FileSystemEvent::Type::Deleted, path); break;
        case FILE_ACTION_MODIFIED: report(is_directory(path), FileSystemEvent::Type::Modified, path); break;
        case FILE_ACTION_RENAMED_OLD_NAME:
            flush_moved_out();
            renamed = true;
            renamed_from = path;
            break;
        case FILE_ACTION_RENAMED_NEW_NAME: {
            const bool was_folder = renamed && forget_folder(watch, renamed_from);
            const bool folder = was_folder || is_directory(path);
            if (folder)
                remember_folder(watch, path);
            report(folder, FileSystemEvent::Type::Moved, renamed ? renamed_from : std::string(), path);
            renamed = false;
            break;
        }
        }
        if (info->NextEntryOffset == 0)
            break;
        offset += info->NextEntryOffset;
    }
    flush_moved_out();
}

// Adds the folder and, in a watched tree, every folder below it: one that arrives from elsewhere
// brings its subfolders without a notification of their own.
void ReadDirectoryChangesWatcher::remember_folder(Watch &watch, const std::string &path)
{
    watch.folders.insert(path);
    if (watch.recursive)
        remember_folders_in(watch, path + '\\');
}

// Adds every folder below the one whose paths begin with `prefix`, as found on disk now. Links to
// folders are not followed, so a junction pointing up the tree cannot loop.
void ReadDirectoryChangesWatcher::remember_folders_in(Watch &watch, const std::string &prefix)
{
    WIN32_FIND_DATAW entry;
    const HANDLE listing = FindFirstFileExW(to_wide(prefix + '*').c_str(), FindExInfoBasic, &entry,
                                            FindExSearchLimitToDirectories, nullptr, 0);
    if (listing == INVALID_HANDLE_VALUE)
        return;  // gone or unreadable: its removal then reports a file, as before
    do {
        const std::wstring name = entry.cFileName;
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            || (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || name == L"." || name == L"..")
            continue;
        remember_folder(watch, prefix + to_utf8(name.c_str(), int(name.size())));
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
}

// Forgets the folder and every folder below it; answers whether the path was a known folder.
bool ReadDirectoryChangesWatcher::forget_folder(Watch &watch, const std::string &path)
{
    const bool known = watch.folders.erase(path) > 0;
    const std::string below = path + '\\';
    auto it = watch.folders.lower_bound(below);
    while (it != watch.folders.end() && it->compare(0, below.size(), below) == 0)
        it = watch.folders.erase(it);
    return known;
}
