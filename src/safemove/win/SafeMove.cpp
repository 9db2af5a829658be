#include "SafeMove.h"

#include "CopyFinishedHook.h"
#include "RemoteFolderSeam.h"

#include <cwctype>
#include <windows.h>

namespace SafeMove {

namespace {

const std::wstring kTemporaryPrefix = L".pindle-move-";

std::string to_utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string describe(DWORD error_number)
{
    wchar_t *text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error_number, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring description(text ? text : L"", length);
    LocalFree(text);
    while (!description.empty() && std::iswspace(description.back()))
        description.pop_back();
    return description.empty() ? "error " + std::to_string(error_number) : to_utf8(description);
}

Result failed(DWORD error_number)
{
    const bool may_pass = error_number == ERROR_DISK_FULL || error_number == ERROR_HANDLE_DISK_FULL
        || error_number == ERROR_WRITE_PROTECT || error_number == ERROR_ACCESS_DENIED;
    return {Outcome::Failed, describe(error_number), may_pass};
}

const Result kMoved{Outcome::Moved, std::string()};
const Result kBusy{Outcome::Busy, std::string()};

// The path as Win32 takes it without any rewriting: "\\?\" before a full path lifts the limit of
// 260 characters and keeps the last name exactly as given, where the plain form would drop a
// dot or a space at its end or open a device for a name such as "CON". The folder part is made
// full first, so that "." and ".." in it still count.
std::wstring literal(const Path &path)
{
    std::wstring text = path.native();
    for (wchar_t &c : text) {
        if (c == L'/')
            c = L'\\';
    }
    if (text.rfind(L"\\\\?\\", 0) == 0)
        return text;
    const size_t slash = text.rfind(L'\\');
    std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : text.substr(0, slash + 1);
    const std::wstring name = slash == std::wstring::npos ? text : text.substr(slash + 1);
    const DWORD size = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD length = size ? GetFullPathNameW(folder.c_str(), size, full.data(), nullptr) : 0;
    if (length == 0 || length >= size)
        return text;
    full.resize(length);
    if (full.back() != L'\\')
        full += L'\\';
    full += name;
    if (full.rfind(L"\\\\", 0) == 0)  // a share: \\server\share\...
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Why Windows can't keep `name` as it is, or empty. Win32 drops a dot or a space at the end of
// a name, and takes the names of devices (CON, PRN, AUX, NUL, COM1-9, LPT1-9), with any
// extension, as the device: a file given such a name through "\\?\" can't be opened by other
// programs.
std::string unsound_name(const std::wstring &name)
{
    if (!name.empty() && (name.back() == L'.' || name.back() == L' '))
        return "Windows does not keep the dot or space at the end of the name \"" + to_utf8(name) + '"';
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    for (wchar_t &c : stem)
        c = wchar_t(std::towupper(c));
    static const wchar_t *const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL"};
    bool device = false;
    for (const wchar_t *reserved : kDevices)
        device = device || stem == reserved;
    // COM1..COM9 and LPT1..LPT9, the superscript digits ¹²³ included.
    if (stem.size() == 4 && (stem.rfind(L"COM", 0) == 0 || stem.rfind(L"LPT", 0) == 0)) {
        const wchar_t digit = stem[3];
        device = (digit >= L'1' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' || digit == L'\u00b3';
    }
    if (device)
        return "Windows reserves the name " + to_utf8(name) + " for a device";
    return {};
}

// Deletes a file, a read-only one too.
bool remove_file(const std::wstring &path)
{
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(path.c_str());
}

// The file opened for reading without sharing it for writing: refused while a writer has it
// open, and while it is held no writer can open it. Deleting and renaming stay shared.
class ReadHandle
{
public:
    explicit ReadHandle(const std::wstring &path)
        : handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr))
        , error(handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS)
    { }
    ~ReadHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    ReadHandle(const ReadHandle &) = delete;
    ReadHandle &operator=(const ReadHandle &) = delete;

    bool busy() const { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

    const HANDLE handle;
    const DWORD error;
};

// Removes the temporary copy unless it has been given its final name. Its name carries the
// process id, so that a later run can tell the leftovers of a crash from a move in progress.
struct TemporaryCopy
{
    std::wstring path;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool placed = false;

    DWORD create(const std::wstring &target)
    {
        const std::wstring folder = target.substr(0, target.rfind(L'\\') + 1);
        for (unsigned attempt = 0;; ++attempt) {
            path = folder + kTemporaryPrefix + std::to_wstring(GetCurrentProcessId()) + L'-'
                + std::to_wstring(GetTickCount() + attempt);
            handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
            if (handle != INVALID_HANDLE_VALUE)
                return ERROR_SUCCESS;
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS || attempt == 100) {
                path.clear();
                return error;
            }
        }
    }

    DWORD close()
    {
        const BOOL closed = CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        return closed ? ERROR_SUCCESS : GetLastError();
    }

    ~TemporaryCopy()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        if (!path.empty() && !placed)
            remove_file(path);
    }
};

DWORD copy_contents(HANDLE from, HANDLE to)
{
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(from, start, nullptr, FILE_BEGIN))
        return GetLastError();
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), DWORD(buffer.size()), &got, nullptr))
            return GetLastError();
        if (got == 0)
            return ERROR_SUCCESS;
        DWORD put = 0;
        if (!WriteFile(to, buffer.data(), got, &put, nullptr))
            return GetLastError();
        if (put != got)
            return ERROR_DISK_FULL;
    }
}

bool same_file_unchanged(const BY_HANDLE_FILE_INFORMATION &before, const WIN32_FILE_ATTRIBUTE_DATA &after)
{
    return before.nFileSizeHigh == after.nFileSizeHigh && before.nFileSizeLow == after.nFileSizeLow
        && CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime) == 0;
}

// Whether the open source is still as it was copied a second after the first look: another
// computer's writes reach a network drive a moment apart.
bool unchanged_a_second_later(HANDLE source, const BY_HANDLE_FILE_INFORMATION &before)
{
    Sleep(1000);
    BY_HANDLE_FILE_INFORMATION after;
    return GetFileInformationByHandle(source, &after) && before.nFileSizeHigh == after.nFileSizeHigh
        && before.nFileSizeLow == after.nFileSizeLow
        && CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime) == 0;
}

// Copies beside the target, flushes, checks the source, names the copy without replacing, and
// only then deletes the source; the temporary copy never outlives a failure. The caller's handle
// keeps writers out until the end.
Result copy_across_volumes(const ReadHandle &source, const std::wstring &from, const std::wstring &to,
                           FileSystem source_file_system)
{
    BY_HANDLE_FILE_INFORMATION before;
    if (!GetFileInformationByHandle(source.handle, &before))
        return failed(GetLastError());
    // A link would be copied as the file it leads to and lose what it is.
    if (before.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return failed(ERROR_NOT_SAME_DEVICE);
    TemporaryCopy copy;
    DWORD failure = copy.create(to);
    if (!failure)
        failure = copy_contents(source.handle, copy.handle);
    if (!failure
        && (!SetFileTime(copy.handle, &before.ftCreationTime, &before.ftLastAccessTime, &before.ftLastWriteTime)
            || !FlushFileBuffers(copy.handle)))
        failure = GetLastError();
    if (!failure)
        failure = copy.close();
    if (failure)
        return failed(failure);

    run_copy_finished_hook();

    WIN32_FILE_ATTRIBUTE_DATA after;
    if (!GetFileAttributesExW(from.c_str(), GetFileExInfoStandard, &after))
        return failed(GetLastError());
    // Saved again meanwhile (an editor's save by rename, its time set): the new version is moved
    // once it is quiet.
    if (!same_file_unchanged(before, after)
        || (source_file_system == FileSystem::Remote && !unchanged_a_second_later(source.handle, before)))
        return kBusy;
    // Without MOVEFILE_REPLACE_EXISTING a name taken meanwhile makes this fail.
    if (!MoveFileExW(copy.path.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        return failed(GetLastError());
    copy.placed = true;
    // The attributes of the original (read-only, hidden, archive), which the copy lacks so far.
    const DWORD kept = before.dwFileAttributes
        & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
           | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    SetFileAttributesW(to.c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL);
    if (before.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(from.c_str(), before.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (!DeleteFileW(from.c_str())) {
        const DWORD error = GetLastError();
        SetFileAttributesW(from.c_str(), before.dwFileAttributes);
        remove_file(to);
        return failed(error);
    }
    return kMoved;
}

}  // namespace

Result move_file(const Path &source, const Path &target, FileSystem source_file_system)
{
    const std::wstring from = literal(source);
    const std::wstring to = literal(target);
    const std::string unsound = unsound_name(target.filename().native());
    if (!unsound.empty())
        return {Outcome::Failed, unsound, false};
    // Held for the whole move, so that no writer opens the file meanwhile.
    const ReadHandle reading(from);
    if (reading.busy())
        return kBusy;
    // Without MOVEFILE_REPLACE_EXISTING an existing target, in any case of letters, makes the
    // move fail.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        return kMoved;
    const DWORD failure = GetLastError();
    if (failure != ERROR_NOT_SAME_DEVICE)
        return failed(failure);
    if (reading.handle == INVALID_HANDLE_VALUE)
        return failed(reading.error);
    return copy_across_volumes(reading, from, to, source_file_system);
}

FileSystem file_system_of(const Path &folder)
{
    if (is_remote_for_tests(folder))
        return FileSystem::Remote;
    // The literal form of a name in the folder: \\?\UNC\server\share\... or \\?\C:\...
    std::wstring text = literal(folder / L"x");
    if (text.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return FileSystem::Remote;
    text.pop_back();
    const std::wstring plain = text.substr(4);
    if (plain.size() < 3 || plain[1] != L':')
        return FileSystem::Unknown;
    // The folder's volume: its drive, or the folder a volume is mounted at on the way to it.
    std::wstring root(MAX_PATH + 1, L'\0');
    if (GetVolumePathNameW(plain.c_str(), root.data(), DWORD(root.size())))
        root.resize(wcslen(root.c_str()));
    else
        root = plain.substr(0, 3);
    switch (GetDriveTypeW(root.c_str())) {
    case DRIVE_REMOTE: return FileSystem::Remote;
    case DRIVE_UNKNOWN:
    case DRIVE_NO_ROOT_DIR: return FileSystem::Unknown;
    default: return FileSystem::Local;
    }
}

Place place_of(const Path &path, std::string *error)
{
    *error = unsound_name(path.filename().native());
    if (!error->empty())
        return Place::Unknown;
    // Names are looked up without regard to case, as the system compares them.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(literal(path).c_str(), GetFileExInfoStandard, &data))
        return Place::Taken;
    const DWORD failure = GetLastError();
    if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND)
        return Place::Free;
    *error = describe(failure);
    return Place::Unknown;
}

bool being_written(const Path &path)
{
    return ReadHandle(literal(path)).busy();
}

std::vector<Path> remove_leftovers(const Path &folder)
{
    std::vector<Path> removed;
    // The folder's literal form with its separator: that of a name in it, without the name.
    std::wstring listed = literal(folder / L"x");
    listed.pop_back();
    WIN32_FIND_DATAW found;
    const HANDLE listing = FindFirstFileW((listed + kTemporaryPrefix + L'*').c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE)
        return removed;
    do {
        const std::wstring name = found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // ".pindle-move-{pid}-...": a copy of a process that still runs may be in progress.
        const std::wstring digits =
            name.substr(kTemporaryPrefix.size(), name.find(L'-', kTemporaryPrefix.size()) - kTemporaryPrefix.size());
        const bool is_number =
            !digits.empty() && digits.size() <= 10 && digits.find_first_not_of(L"0123456789") == std::wstring::npos;
        const DWORD pid = is_number ? DWORD(std::stoul(digits)) : 0;
        if (is_number && pid != GetCurrentProcessId()) {
            const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
            const bool alive = process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
            if (process)
                CloseHandle(process);
            if (alive)
                continue;
        }
        if (remove_file(listed + name))
            removed.push_back(folder / name);
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
    return removed;
}

int name_limit(const Path &)
{
    return MAX_PATH - 5;  // 255 UTF-16 code units on NTFS, FAT and exFAT alike
}

}  // namespace SafeMove
