/*
 * Moves a file on Linux without replacing the target. It first tries renameat2 with
 * RENAME_NOREPLACE, falling back to link and unlink when the file system or kernel lacks that
 * flag. On EXDEV the file is copied to a hidden temporary in the target's folder, along with its
 * mode and times. The copy is flushed, the source is checked to be the same unchanged file, the
 * copy is renamed to the target without replacing, the folder is flushed, and only then is the
 * source deleted. TemporaryCopy removes the temporary on every early return, and symbolic links
 * are recreated as links.
 */
#include "sorting/SafeMove.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace SafeMove {

namespace {

std::function<void()> copy_finished_hook;

QString describe(int error_number)
{
    return QString::fromStdString(std::generic_category().message(error_number));
}

// 0 when `source` now has the name `target`, else the errno; never replaces an existing target.
int rename_without_replacing(const char *source, const char *target)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    if (::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return 0;
#else
    // Calls the kernel directly when the C library offers no renameat2 wrapper.
    if (::syscall(SYS_renameat2, AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return 0;
#endif
    // EINVAL means the file system refuses the flag and ENOSYS means the kernel lacks the call;
    // only these two fall back. Other errors, EEXIST and EXDEV among them, go back to the caller.
    // A link across volumes also fails with EXDEV, which leads to the copy.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot refuse to replace on rename; a new hard link is refused where a
    // name already exists, so link and then drop the old name.
    if (::link(source, target) != 0)
        return errno;
    // If the old name cannot be dropped, the new link is removed, so the file stays at its source
    // only.
    if (::unlink(source) != 0) {
        const int failure = errno;
        ::unlink(target);
        return failure;
    }
    return 0;
}

int close_checked(int descriptor)
{
    return ::close(descriptor) == 0 ? 0 : errno;
}

// Removes the temporary copy unless it has been given its final name.
struct TemporaryCopy
{
    QByteArray path;
    int descriptor = -1;
    bool placed = false;

    // Closes before unlinking. A placed copy already carries the target name, so it is left alone.
    ~TemporaryCopy()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        if (!path.isEmpty() && !placed)
            ::unlink(path.constData());
    }
};

int copy_contents(int from, int to)
{
    // Reads in 128 KiB pieces into a buffer on the stack. A read of 0 bytes means end of file.
    char buffer[128 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write can accept fewer bytes than asked for, so the rest is written until the whole
        // piece is out. Interrupted calls are retried.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += put;
        }
    }
}

bool same_file_unchanged(const struct stat &before, const struct stat &after)
{
    // Device and inode catch a source replaced under the same name, and size plus modification
    // time to the nanosecond catch a rewrite. The change time is not compared.
    return before.st_dev == after.st_dev && before.st_ino == after.st_ino && before.st_size == after.st_size
        && before.st_mtim.tv_sec == after.st_mtim.tv_sec && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

QByteArray folder_of(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    // "a/b" gives "a", "/b" gives "/", and a name without a slash gives ".".
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// Makes the names in `folder` durable, so the copy's name survives a crash before the source goes.
int flush_folder(const QByteArray &folder)
{
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    const int failure = ::fsync(descriptor) == 0 ? 0 : errno;
    const int closed = close_checked(descriptor);
    return failure ? failure : closed;
}

// Gives the finished copy its final name, then deletes the source; undoes the first if the
// second fails, so the file is never in both places nor in neither.
bool place_and_delete_source(TemporaryCopy &copy, const QByteArray &source, const QByteArray &target, QString *error)
{
    if (const int failure = rename_without_replacing(copy.path.constData(), target.constData())) {
        *error = describe(failure);
        return false;
    }
    copy.placed = true;
    // The folder is flushed before the source goes. If that flush or the unlink of the source
    // fails, the placed target is removed and the source stays.
    int failure = flush_folder(folder_of(target));
    if (!failure && ::unlink(source.constData()) != 0)
        failure = errno;
    if (failure) {
        ::unlink(target.constData());
        *error = describe(failure);
        return false;
    }
    return true;
}

// A symbolic link is moved as a link, as a rename would move it.
bool move_link_across_volumes(const QByteArray &source, const QByteArray &target, QString *error)
{
    QByteArray link_target(PATH_MAX, '\0');
    // readlink does not terminate the text, so the buffer is truncated to the returned length.
    const ssize_t length = ::readlink(source.constData(), link_target.data(), size_t(link_target.size()));
    if (length < 0) {
        *error = describe(errno);
        return false;
    }
    link_target.truncate(int(length));
    TemporaryCopy copy;
    // Tries hidden names built from the process id and an attempt number, going on to the next
    // number only when the name already exists.
    for (int attempt = 0; copy.path.isEmpty(); ++attempt) {
        const QByteArray candidate = folder_of(target) + "/.pindle-move-" + QByteArray::number(::getpid()) + '-'
            + QByteArray::number(attempt);
        if (::symlink(link_target.constData(), candidate.constData()) == 0)
            copy.path = candidate;
        else if (errno != EEXIST) {
            *error = describe(errno);
            return false;
        }
    }
    return place_and_delete_source(copy, source, target, error);
}

bool copy_across_volumes(const QByteArray &source, const QByteArray &target, QString *error)
{
    struct stat link_status;
    if (::lstat(source.constData(), &link_status) != 0) {
        *error = describe(errno);
        return false;
    }
    if (S_ISLNK(link_status.st_mode))
        return move_link_across_volumes(source, target, error);

    const int input = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        *error = describe(errno);
        return false;
    }
    struct stat before;
    TemporaryCopy copy;
    // mkostemp replaces the X characters with a unique name and creates the file. On failure the
    // path is cleared, so the destructor does not unlink the template.
    copy.path = folder_of(target) + "/.pindle-move-XXXXXX";
    // fstat on the open descriptor records the state of the file actually being read, for the
    // comparison after the copy.
    int failure = ::fstat(input, &before) != 0 ? errno : 0;
    if (!failure) {
        copy.descriptor = ::mkostemp(copy.path.data(), O_CLOEXEC);
        if (copy.descriptor < 0) {
            failure = errno;
            copy.path.clear();
        }
    }
    if (!failure)
        failure = copy_contents(input, copy.descriptor);
    ::close(input);
    if (!failure) {
        // File systems without Unix permissions refuse this; the contents and times are what count.
        (void)::fchmod(copy.descriptor, before.st_mode & 07777);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        if (::futimens(copy.descriptor, times) != 0 || ::fsync(copy.descriptor) != 0)
            failure = errno;
    }
    if (!failure) {
        // Errors from delayed writes can surface at close, so it is checked. The descriptor is set
        // to -1 so the destructor does not close it again.
        failure = close_checked(copy.descriptor);
        copy.descriptor = -1;
    }
    if (failure) {
        *error = describe(failure);
        return false;
    }

    if (copy_finished_hook)
        copy_finished_hook();

    struct stat after;
    // stat follows the path again, so a file swapped in under the source name during the copy
    // differs in inode and fails the check.
    if (::stat(source.constData(), &after) != 0) {
        *error = describe(errno);
        return false;
    }
    if (!same_file_unchanged(before, after)) {
        *error = QStringLiteral("The file changed while it was being copied");
        return false;
    }
    return place_and_delete_source(copy, source, target, error);
}

}  // namespace

bool move_file(const QString &source, const QString &target, QString *error)
{
    // encodeName gives the bytes of the local file name encoding.
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    const int failure = rename_without_replacing(from.constData(), to.constData());
    if (failure == 0)
        return true;
    // Only a move across volumes is retried as a copy. Every other failure, an existing target
    // included, is reported as it is.
    if (failure == EXDEV)
        return copy_across_volumes(from, to, error);
    *error = describe(failure);
    return false;
}

void set_copy_finished_hook(std::function<void()> hook)
{
    copy_finished_hook = std::move(hook);
}

}  // namespace SafeMove
