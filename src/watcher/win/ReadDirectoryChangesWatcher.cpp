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

bool ReadDirectoryChangesWatcher::start(const std::string &folder, EventCallback on_event, OverflowCallback on_overflow,
                                        std::string *error)
{
    if (thread_.joinable())
        return refuse(folder, "the watcher is already running", error);
    auto fail = [&](const std::string &reason) {
        close_all();
        return refuse(folder, reason, error);
    };

    const std::wstring wide = to_wide(folder);
    if (wide.empty())
        return fail(folder.empty() ? "the path is empty" : "the path is not valid UTF-8");
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return fail(describe(GetLastError()));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail("not a folder");
    directory_ = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (directory_ == INVALID_HANDLE_VALUE)
        return fail(describe(GetLastError()));
    io_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    stop_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!io_event_ || !stop_event_)
        return fail(describe(GetLastError()));

    root_ = folder;
    const bool separated = root_.back() == '\\' || root_.back() == '/';
    prefix_ = separated ? root_ : root_ + '\\';
    on_event_ = std::move(on_event);
    on_overflow_ = std::move(on_overflow);
    buffer_.assign(kBufferBytes / sizeof(DWORD), 0);
    // The first read is issued here, so that changes made as soon as start() returns are recorded.
    if (!request())
        return fail(describe(GetLastError()));
    // Listed after the first read is issued: a folder made meanwhile is also reported as added.
    folders_.clear();
    remember_folders_in(prefix_);

    thread_ = std::thread(&ReadDirectoryChangesWatcher::run, this);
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
    if (directory_ != INVALID_HANDLE_VALUE)
        CloseHandle(directory_);
    if (io_event_)
        CloseHandle(io_event_);
    if (stop_event_)
        CloseHandle(stop_event_);
    directory_ = INVALID_HANDLE_VALUE;
    io_event_ = stop_event_ = nullptr;
}

bool ReadDirectoryChangesWatcher::request()
{
    ResetEvent(io_event_);
    overlapped_ = {};
    overlapped_.hEvent = io_event_;
    return ReadDirectoryChangesW(directory_, buffer_.data(), kBufferBytes, TRUE, kFilter, nullptr, &overlapped_,
                                 nullptr);
}

void ReadDirectoryChangesWatcher::run()
{
    const HANDLE events[2] = {stop_event_, io_event_};
    while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        DWORD size = 0;
        if (!GetOverlappedResult(directory_, &overlapped_, &size, FALSE)) {
            if (GetLastError() != ERROR_NOTIFY_ENUM_DIR)
                return end_watch();
            size = 0;
        }
        // Copied before the next read is issued, so that the system records new changes meanwhile.
        const char *data = reinterpret_cast<const char *>(buffer_.data());
        const std::vector<char> changes(data, data + size);
        const bool watching = request();
        if (changes.empty())
            report_overflow();  // the system's change buffer overflowed
        else
            handle(changes.data(), changes.size());
        if (!watching)
            return end_watch();
    }
    CancelIoEx(directory_, &overlapped_);
    DWORD ignored = 0;
    GetOverlappedResult(directory_, &overlapped_, &ignored, TRUE);
}

// The folder can no longer be read: nothing further will be reported.
void ReadDirectoryChangesWatcher::end_watch()
{
    if (GetFileAttributesW(to_wide(root_).c_str()) == INVALID_FILE_ATTRIBUTES)
        report(true, "deleted", root_);
    else
        report_overflow();
}

void ReadDirectoryChangesWatcher::handle(const char *changes, size_t size)
{
    // An old name waits for its new name; without one, the item left the watched folder.
    bool renamed = false;
    std::string renamed_from;
    auto flush_moved_out = [&] {
        if (renamed)
            report(forget_folder(renamed_from), "moved", renamed_from);
        renamed = false;
    };
    for (size_t offset = 0; offset + sizeof(FILE_NOTIFY_INFORMATION) <= size;) {
        const auto *info = reinterpret_cast<const FILE_NOTIFY_INFORMATION *>(changes + offset);
        const std::string path = prefix_ + to_utf8(info->FileName, int(info->FileNameLength / sizeof(WCHAR)));
        switch (info->Action) {
        case FILE_ACTION_ADDED: {
            const bool folder = is_directory(path);
            if (folder)
                remember_folder(path);
            report(folder, "created", path);
            break;
        }
        case FILE_ACTION_REMOVED: report(forget_folder(path), "deleted", path); break;
        case FILE_ACTION_MODIFIED: report(is_directory(path), "modified", path); break;
        case FILE_ACTION_RENAMED_OLD_NAME:
            flush_moved_out();
            renamed = true;
            renamed_from = path;
            break;
        case FILE_ACTION_RENAMED_NEW_NAME: {
            const bool was_folder = renamed && forget_folder(renamed_from);
            const bool folder = was_folder || is_directory(path);
            if (folder)
                remember_folder(path);
            report(folder, "moved", renamed ? renamed_from : std::string(), path);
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

// Adds the folder and every folder below it: one that arrives from elsewhere brings its subfolders
// without a notification of their own.
void ReadDirectoryChangesWatcher::remember_folder(const std::string &path)
{
    folders_.insert(path);
    remember_folders_in(path + '\\');
}

// Adds every folder below the one whose paths begin with `prefix`, as found on disk now. Links to
// folders are not followed, so a junction pointing up the tree cannot loop.
void ReadDirectoryChangesWatcher::remember_folders_in(const std::string &prefix)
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
        remember_folder(prefix + to_utf8(name.c_str(), int(name.size())));
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
}

// Forgets the folder and every folder below it; answers whether the path was a known folder.
bool ReadDirectoryChangesWatcher::forget_folder(const std::string &path)
{
    const bool known = folders_.erase(path) > 0;
    const std::string below = path + '\\';
    auto it = folders_.lower_bound(below);
    while (it != folders_.end() && it->compare(0, below.size(), below) == 0)
        it = folders_.erase(it);
    return known;
}
