#include "sorting/SafeMove.h"

#include "core/FilePath.h"

#include <QDir>
#include <string>
#include <windows.h>

namespace SafeMove {

namespace {

const QString kTemporaryPrefix = QStringLiteral(".pindle-move-");

std::function<void()> copy_finished_hook;

QString describe(DWORD error_number)
{
    wchar_t *text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error_number, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString description = QString::fromWCharArray(text, int(length)).trimmed();
    LocalFree(text);
    return description;
}

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

Result failed(DWORD error_number = GetLastError())
{
    const bool may_pass = error_number == ERROR_DISK_FULL || error_number == ERROR_HANDLE_DISK_FULL
        || error_number == ERROR_WRITE_PROTECT || error_number == ERROR_ACCESS_DENIED;
    return {Outcome::Failed, describe(error_number), may_pass};
}

const Result kMoved{Outcome::Moved, QString()};
const Result kBusy{Outcome::Busy, QString()};

// The file opened for reading without sharing it for writing: refused while a writer has it
// open, and while it is held no writer can open it. Deleting and renaming stay shared.
class ReadHandle
{
public:
    explicit ReadHandle(const std::wstring &path)
        : handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr))
        , error(handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS)
    { }
    ~ReadHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    ReadHandle(const ReadHandle &) = delete;
    ReadHandle &operator=(const ReadHandle &) = delete;

    bool busy() const { return error == ERROR_SHARING_VIOLATION; }

    const HANDLE handle;
    const DWORD error;
};

bool same_file_unchanged(const WIN32_FILE_ATTRIBUTE_DATA &before, const WIN32_FILE_ATTRIBUTE_DATA &after)
{
    return before.nFileSizeHigh == after.nFileSizeHigh && before.nFileSizeLow == after.nFileSizeLow
        && CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime) == 0;
}

// A new temporary name beside the target, carrying the process id for remove_leftovers.
std::wstring create_temporary(const QString &target)
{
    const QString folder = FilePath::parent_of(target);
    for (int attempt = 0;; ++attempt) {
        const std::wstring path = native(QDir(folder).filePath(kTemporaryPrefix + QString::number(GetCurrentProcessId())
                                                               + QLatin1Char('-') + QString::number(attempt)));
        const HANDLE created =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (created != INVALID_HANDLE_VALUE) {
            CloseHandle(created);
            return path;
        }
        if (GetLastError() != ERROR_FILE_EXISTS || attempt > 100)
            return std::wstring();
    }
}

// Copies beside the target, flushes, checks the source, names the copy without replacing,
// and only then deletes the source; the temporary copy never outlives a failure.
Result copy_across_volumes(const std::wstring &source, const QString &target)
{
    WIN32_FILE_ATTRIBUTE_DATA before;
    if (!GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &before))
        return failed();
    const std::wstring temporary = create_temporary(target);
    if (temporary.empty())
        return failed();
    struct Remove
    {
        const std::wstring &path;
        bool keep = false;
        ~Remove()
        {
            if (!keep)
                DeleteFileW(path.c_str());
        }
    } remove{temporary};

    // CopyFileW keeps the attributes and the modification time.
    if (!CopyFileW(source.c_str(), temporary.c_str(), FALSE))
        return failed();
    const HANDLE copy =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (copy == INVALID_HANDLE_VALUE)
        return failed();
    const BOOL flushed = FlushFileBuffers(copy);
    const DWORD flush_error = GetLastError();
    CloseHandle(copy);
    if (!flushed)
        return failed(flush_error);

    if (copy_finished_hook)
        copy_finished_hook();

    WIN32_FILE_ATTRIBUTE_DATA after;
    if (!GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &after))
        return failed();
    // Saved again meanwhile: the new version is moved once it is quiet.
    if (!same_file_unchanged(before, after))
        return kBusy;
    const std::wstring final_name = native(target);
    if (!MoveFileExW(temporary.c_str(), final_name.c_str(), MOVEFILE_WRITE_THROUGH))
        return failed();
    remove.keep = true;
    if (!DeleteFileW(source.c_str())) {
        const DWORD failure = GetLastError();
        DeleteFileW(final_name.c_str());
        return failed(failure);
    }
    return kMoved;
}

}  // namespace

Result move_file(const QString &source, const QString &target)
{
    const std::wstring from = native(source);
    // Held for the whole move, so that no writer opens the file meanwhile.
    const ReadHandle reading(from);
    if (reading.busy())
        return kBusy;
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
    if (MoveFileExW(from.c_str(), native(target).c_str(), MOVEFILE_WRITE_THROUGH))
        return kMoved;
    const DWORD failure = GetLastError();
    if (failure == ERROR_NOT_SAME_DEVICE)
        return copy_across_volumes(from, target);
    return failed(failure);
}

bool being_written(const QString &path)
{
    return ReadHandle(native(path)).busy();
}

QStringList remove_leftovers(const QString &folder)
{
    QStringList removed;
    const QStringList names =
        QDir(folder).entryList({kTemporaryPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // ".pindle-move-{pid}-...": a copy of a process that still runs may be in progress.
        bool is_number = false;
        const DWORD pid = name.mid(kTemporaryPrefix.size()).section(QLatin1Char('-'), 0, 0).toULong(&is_number);
        if (is_number && pid != GetCurrentProcessId()) {
            const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
            const bool alive = process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
            if (process)
                CloseHandle(process);
            if (alive)
                continue;
        }
        const QString path = QDir(folder).filePath(name);
        if (DeleteFileW(native(path).c_str()))
            removed << path;
    }
    return removed;
}

int name_limit(const QString &)
{
    return MAX_PATH - 5;  // 255 UTF-16 code units on NTFS, FAT and exFAT alike
}

void set_copy_finished_hook(std::function<void()> hook)
{
    copy_finished_hook = std::move(hook);
}

}  // namespace SafeMove
