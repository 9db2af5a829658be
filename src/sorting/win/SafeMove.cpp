/*
 * Moves a file without ever replacing an existing target. It tries a rename first; when the
 * volumes differ it copies into a temporary file in the target's folder, flushes it, checks that
 * the source's size and write time did not change, renames the copy into place and only then
 * deletes the source. describe and fail turn Windows error numbers into the system's own text. An
 * optional hook, set through set_copy_finished_hook, runs between the flush and the source check.
 */
#include "sorting/SafeMove.h"

#include <QDir>
#include <QFileInfo>
#include <string>
#include <windows.h>

namespace SafeMove {

namespace {

std::function<void()> copy_finished_hook;

QString describe(DWORD error_number)
{
    wchar_t *text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address
    // through the cast pointer, which is why it is freed with LocalFree; trimmed drops the line
    // break the system text ends with.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error_number, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString description = QString::fromWCharArray(text, int(length)).trimmed();
    LocalFree(text);
    return description;
}

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// The default GetLastError() is read when fail is called, so callers that make another API call in
// between save the number first and pass it in.
bool fail(QString *error, DWORD error_number = GetLastError())
{
    *error = describe(error_number);
    return false;
}

bool same_file_unchanged(const WIN32_FILE_ATTRIBUTE_DATA &before, const WIN32_FILE_ATTRIBUTE_DATA &after)
{
    return before.nFileSizeHigh == after.nFileSizeHigh && before.nFileSizeLow == after.nFileSizeLow
        && CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime) == 0;
}

// Copies beside the target, flushes, checks the source, names the copy without replacing,
// and only then deletes the source; the temporary copy never outlives a failure.
bool copy_across_volumes(const std::wstring &source, const std::wstring &target, QString *error)
{
    WIN32_FILE_ATTRIBUTE_DATA before;
    if (!GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &before))
        return fail(error);
    // GetTempFileNameW with 0 as the unique number creates an empty file in the target's folder;
    // since it lies on the target's volume, the final MoveFileExW is a plain rename.
    wchar_t temporary[MAX_PATH + 1];
    const std::wstring folder = native(QFileInfo(QString::fromStdWString(target)).path());
    if (!GetTempFileNameW(folder.c_str(), L"pdm", 0, temporary))
        return fail(error);
    // Deletes the temporary file on every early return below, until keep is set once the copy has
    // taken the target's name.
    struct Remove
    {
        const wchar_t *path;
        bool keep = false;
        ~Remove() { if (!keep) DeleteFileW(path); }
    } remove{temporary};

    // CopyFileW keeps the attributes and the modification time.
    if (!CopyFileW(source.c_str(), temporary, FALSE))
        return fail(error);
    // The copy is reopened only to flush it, so its bytes are on disk before it is given the
    // target's name.
    const HANDLE copy = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (copy == INVALID_HANDLE_VALUE)
        return fail(error);
    const BOOL flushed = FlushFileBuffers(copy);
    // Saved before CloseHandle, which can overwrite the last error.
    const DWORD flush_error = GetLastError();
    CloseHandle(copy);
    if (!flushed)
        return fail(error, flush_error);

    if (copy_finished_hook)
        copy_finished_hook();

    WIN32_FILE_ATTRIBUTE_DATA after;
    if (!GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &after))
        return fail(error);
    // A different size or write time means the source was written during the copy; the copy is
    // discarded by the guard and the source stays.
    if (!same_file_unchanged(before, after)) {
        *error = QStringLiteral("The file changed while it was being copied");
        return false;
    }
    // Without MOVEFILE_REPLACE_EXISTING this fails if a target appeared meanwhile, and the guard
    // then removes the copy.
    if (!MoveFileExW(temporary, target.c_str(), MOVEFILE_WRITE_THROUGH))
        return fail(error);
    // The temporary name no longer exists, so the guard must not delete whatever might later take
    // that name.
    remove.keep = true;
    if (!DeleteFileW(source.c_str())) {
        const DWORD failure = GetLastError();
        // When the source can't be deleted, the new target is removed so the file exists in one
        // place only, and the delete's error is reported.
        DeleteFileW(target.c_str());
        return fail(error, failure);
    }
    return true;
}

}  // namespace

bool move_file(const QString &source, const QString &target, QString *error)
{
    const std::wstring from = native(source);
    const std::wstring to = native(target);
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD failure = GetLastError();
    // ERROR_NOT_SAME_DEVICE is a rename between volumes, the only failure that falls back to
    // copying.
    if (failure == ERROR_NOT_SAME_DEVICE)
        return copy_across_volumes(from, to, error);
    return fail(error, failure);
}

void set_copy_finished_hook(std::function<void()> hook)
{
    copy_finished_hook = std::move(hook);
}

}  // namespace SafeMove
