#include "SafeMove.h"

#include "CopyFinishedHook.h"
#include "OpenWriters.h"
#include "RemoteFolderSeam.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace SafeMove {

namespace {

const std::string kTemporaryPrefix = ".pindle-move-";

std::atomic<int> lease_refusal{0};

std::string describe(int error_number)
{
    return std::generic_category().message(error_number);
}

Result failed(int error_number)
{
    const bool may_pass = error_number == ENOSPC || error_number == EDQUOT || error_number == EROFS
        || error_number == EACCES || error_number == EPERM;
    return {Outcome::Failed, describe(error_number), may_pass};
}

const Result kMoved{Outcome::Moved, std::string()};
const Result kBusy{Outcome::Busy, std::string()};

// The kernel tells the holder of a lease that a writer is waiting by a signal, SIGIO unless set
// otherwise, whose default action ends the process. The mover looks at the lease itself, so the
// signal only has to arrive harmlessly.
void accept_lease_break_signals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current = {};
        if (::sigaction(SIGIO, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            return;
        struct sigaction action = {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGIO, &action, nullptr);
    });
}

// A read lease on a file, held for the time of one move. The kernel refuses it while any process
// has the file open for writing, and breaks it when one opens the file for writing or truncates
// it; that opener waits until the lease is given up. Where leases aren't to be had (a file of
// another owner: EACCES; a file system without them, such as NFS: EINVAL) the file is read
// without one, and the processes that hold it open are asked instead. A FUSE file system grants
// leases, but they see only writers through the same mount: on network and FUSE file systems the
// caller's quiet time and the second look before the source goes are what count.
class ReadLease
{
public:
    enum class Writers {
        None,     // no program writes the file
        Some,     // a program writes it, or asked to since the lease was taken
        Unknown,  // the open files of some process can't be read
    };

    explicit ReadLease(const std::string &path)
    {
        accept_lease_break_signals();
        // Non-blocking: a FIFO put in the file's place never stalls the mover. A symbolic link
        // is not followed: it fails with ELOOP.
        descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) {
            open_error = errno;
            busy = open_error == EWOULDBLOCK;  // another holder's write lease
            struct stat status;
            others_file = open_error == EACCES && ::lstat(path.c_str(), &status) == 0 && status.st_uid != ::geteuid();
            return;
        }
        const int refusal = lease_refusal.load();
        if (refusal == 0 && ::fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0) {
            held = true;
            return;
        }
        const int lease_error = refusal ? refusal : errno;
        busy = lease_error == EAGAIN;
        others_file = lease_error == EACCES;  // only the owner gets a lease
    }

    // Closing the only descriptor gives the lease up.
    ~ReadLease()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }

    ReadLease(const ReadLease &) = delete;
    ReadLease &operator=(const ReadLease &) = delete;

    // A writer has asked for the file since the lease was taken.
    bool broken() const { return held && ::fcntl(descriptor, F_GETLEASE) != F_RDLCK; }

    // Who writes the open file now: the lease tells, or else the processes that hold it open.
    Writers writers() const
    {
        if (held)
            return broken() ? Writers::Some : Writers::None;
        struct stat status;
        if (::fstat(descriptor, &status) != 0)
            return Writers::Unknown;
        switch (OpenWriters::of(status.st_dev, status.st_ino)) {
        case OpenWriters::Answer::None: return Writers::None;
        case OpenWriters::Answer::Writer: return Writers::Some;
        case OpenWriters::Answer::Unknown: break;
        }
        return Writers::Unknown;
    }

    // Whether the move must leave the file for now. A process seen writing it and processes whose
    // open files can't be read count alike: only a file known to be free of writers may lose its
    // original. Except another user's file, whose writers among other users' processes an
    // ordinary user can never see: there only a writer seen among this user's own stops the
    // move, and the copy's check that the source's size and time did not change has to do.
    bool must_wait(Writers writers) const
    {
        return writers == Writers::Some || (writers == Writers::Unknown && !others_file);
    }

    int descriptor = -1;
    int open_error = 0;
    bool busy = false;
    // The file belongs to another user: the kernel gives no lease on it, and the mover can't read
    // it or can't see its writers.
    bool others_file = false;

private:
    bool held = false;
};

// 0 when `source` now has the name `target`, else the errno; never replaces an existing target.
int rename_without_replacing(const char *source, const char *target)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    if (::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return 0;
#else
    if (::syscall(SYS_renameat2, AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return 0;
#endif
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // The file system cannot refuse to replace on rename; a new hard link is refused where a
    // name already exists, so link and then drop the old name.
    if (::link(source, target) != 0)
        return errno;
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

std::string folder_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Removes the temporary copy unless it has been given its final name. Its name carries the
// process id, so that a later run can tell the leftovers of a crash from a move in progress.
struct TemporaryCopy
{
    std::string path;
    int descriptor = -1;
    bool placed = false;

    int create(const std::string &target)
    {
        path = folder_of(target) + '/' + kTemporaryPrefix + std::to_string(::getpid()) + "-XXXXXX";
        descriptor = ::mkostemp(path.data(), O_CLOEXEC);
        if (descriptor >= 0)
            return 0;
        path.clear();
        return errno;
    }

    ~TemporaryCopy()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        if (!path.empty() && !placed)
            ::unlink(path.c_str());
    }
};

// Copies until the end of the file; stops early with EINTR when the lease is broken.
int copy_contents(int from, int to, const ReadLease &lease)
{
    char buffer[128 * 1024];
    for (;;) {
        if (lease.broken())
            return EINTR;
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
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
    return before.st_dev == after.st_dev && before.st_ino == after.st_ino && before.st_size == after.st_size
        && before.st_mtim.tv_sec == after.st_mtim.tv_sec && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

// 0 when the source is still as it was copied a second after the first look, else the errno or
// EINTR. Another computer's writes reach a network or FUSE file system a moment apart, and its
// client may answer from a cache: the second look asks the server itself.
int unchanged_a_second_later(const std::string &source, const struct stat &before)
{
    std::this_thread::sleep_for(std::chrono::seconds(1));
    struct statx after;
    if (::statx(AT_FDCWD, source.c_str(), AT_STATX_FORCE_SYNC, STATX_INO | STATX_SIZE | STATX_MTIME, &after) != 0)
        return errno;
    const bool same = makedev(after.stx_dev_major, after.stx_dev_minor) == before.st_dev
        && after.stx_ino == before.st_ino && off_t(after.stx_size) == before.st_size
        && after.stx_mtime.tv_sec == before.st_mtim.tv_sec && after.stx_mtime.tv_nsec == before.st_mtim.tv_nsec;
    return same ? 0 : EINTR;
}

// Makes the names in `folder` durable, so the copy's name survives a crash before the source goes.
int flush_folder(const std::string &folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    const int failure = ::fsync(descriptor) == 0 ? 0 : errno;
    const int closed = close_checked(descriptor);
    return failure ? failure : closed;
}

// Gives the finished copy its final name, then deletes the source; undoes the first if the
// second fails or a writer turns up in between, so the file is never in both places nor in
// neither, and no writer is left holding a deleted file. Without a lease the writers are asked
// for last, right before the source goes.
Result place_and_delete_source(TemporaryCopy &copy, const std::string &source, const std::string &target,
                               const ReadLease &lease)
{
    if (const int failure = rename_without_replacing(copy.path.c_str(), target.c_str()))
        return failed(failure);
    copy.placed = true;
    int failure = flush_folder(folder_of(target));
    const bool writer_waiting = !failure && lease.must_wait(lease.writers());
    if (!failure && !writer_waiting && ::unlink(source.c_str()) != 0)
        failure = errno;
    if (failure || writer_waiting) {
        ::unlink(target.c_str());
        return writer_waiting ? kBusy : failed(failure);
    }
    return kMoved;
}

Result copy_across_volumes(const std::string &source, const std::string &target, const ReadLease &lease,
                           FileSystem source_file_system)
{
    // Without a lease, what a writer adds after the copy would go into the deleted original.
    if (lease.must_wait(lease.writers()))
        return kBusy;
    struct stat before;
    if (::fstat(lease.descriptor, &before) != 0)
        return failed(errno);
    TemporaryCopy copy;
    int failure = copy.create(target);
    if (!failure)
        failure = copy_contents(lease.descriptor, copy.descriptor, lease);
    if (failure == EINTR && lease.broken())
        return kBusy;
    if (!failure) {
        // File systems without Unix permissions refuse this; the contents and times are what count.
        (void)::fchmod(copy.descriptor, before.st_mode & 07777);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        if (::futimens(copy.descriptor, times) != 0 || ::fsync(copy.descriptor) != 0)
            failure = errno;
    }
    if (!failure) {
        failure = close_checked(copy.descriptor);
        copy.descriptor = -1;
    }
    if (failure)
        return failed(failure);

    run_copy_finished_hook();

    if (lease.broken())
        return kBusy;
    struct stat after;
    if (::stat(source.c_str(), &after) != 0)
        return failed(errno);
    // Saved again meanwhile (an editor's save by rename, a writer without a lease): the new
    // version is moved once it is quiet.
    if (!same_file_unchanged(before, after))
        return kBusy;
    if (source_file_system == FileSystem::Remote) {
        failure = unchanged_a_second_later(source, before);
        if (failure == EINTR || lease.broken())
            return kBusy;
        if (failure)
            return failed(failure);
    }
    return place_and_delete_source(copy, source, target, lease);
}

// A link is written anew at the target, never replacing anything there. A relative target would
// be read from the new folder, so it is written as the absolute path it resolves to.
Result move_link(const std::string &source, const std::string &target)
{
    std::string pointee(PATH_MAX, '\0');
    const ssize_t length = ::readlink(source.c_str(), pointee.data(), pointee.size());
    if (length < 0)
        return failed(errno);
    pointee.resize(size_t(length));
    if (pointee.empty() || pointee.front() != '/') {
        char *resolved = ::realpath(source.c_str(), nullptr);
        if (!resolved)
            return failed(errno);
        pointee = resolved;
        std::free(resolved);
    }
    if (::symlink(pointee.c_str(), target.c_str()) != 0)
        return failed(errno);
    if (::unlink(source.c_str()) != 0) {
        const int failure = errno;
        ::unlink(target.c_str());
        return failed(failure);
    }
    return kMoved;
}

// The process id that a temporary name carries before its next '-', or 0.
pid_t process_id(const std::string &rest)
{
    const std::string digits = rest.substr(0, rest.find('-'));
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return pid_t(std::stol(digits));
}

bool process_is_alive(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// A move made without a lease on another user's file was made without knowing its writers.
Result with_writers_told(Result result, const ReadLease &lease)
{
    result.writers_unknown = result.outcome == Outcome::Moved && lease.others_file;
    return result;
}

}  // namespace

Result move_file(const Path &source, const Path &target, FileSystem source_file_system)
{
    const std::string &from = source.native();
    const std::string &to = target.native();
    // Held until the file has its new name: a writer that opens it meanwhile waits, and is seen.
    const ReadLease lease(from);
    if (lease.busy)
        return kBusy;
    if (lease.open_error == ELOOP)
        return move_link(from, to);
    // A file this user may not read can still be renamed within its volume, and a rename keeps
    // what any writer goes on writing: only a copy across volumes needs the file free of writers.
    const int failure = rename_without_replacing(from.c_str(), to.c_str());
    if (failure == 0)
        return with_writers_told(kMoved, lease);
    if (failure != EXDEV)
        return failed(failure);
    if (lease.descriptor < 0)
        return failed(lease.open_error);
    return with_writers_told(copy_across_volumes(from, to, lease, source_file_system), lease);
}

FileSystem file_system_of(const Path &folder)
{
    if (is_remote_for_tests(folder))
        return FileSystem::Remote;
    struct statfs status;
    if (::statfs(folder.c_str(), &status) != 0)
        return FileSystem::Unknown;
    // The f_type values of the file systems where others write unseen, as <linux/magic.h> and
    // the file systems' own sources give them.
    static const unsigned long kRemote[] = {
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x65735546,  // FUSE (sshfs, bindfs, rclone, gocryptfs, ...)
        0x01021997,  // 9p
        0x00C36400,  // Ceph
        0x5346414F,  // AFS
        0x6B414653,  // kAFS
        0x73757245,  // Coda
        0x564C,      // NCP
        0x7461636F,  // OCFS2
        0x01161970,  // GFS2
        0x0BD00BD0,  // Lustre
        0x47504653,  // GPFS
    };
    const unsigned long type = static_cast<unsigned long>(status.f_type) & 0xFFFFFFFFul;
    for (const unsigned long remote : kRemote) {
        if (type == remote)
            return FileSystem::Remote;
    }
    return FileSystem::Local;
}

Place place_of(const Path &path, std::string *error)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0)
        return Place::Taken;
    // Nothing can lie below a file either: the move itself reports what is in the way.
    if (errno == ENOENT || errno == ENOTDIR)
        return Place::Free;
    *error = describe(errno);
    return Place::Unknown;
}

bool being_written(const Path &path)
{
    const ReadLease lease(path.native());
    return lease.busy || (lease.descriptor >= 0 && lease.must_wait(lease.writers()));
}

std::vector<Path> remove_leftovers(const Path &folder)
{
    std::vector<Path> removed;
    const std::string &native = folder.native();
    DIR *listing = ::opendir(native.c_str());
    if (!listing)
        return removed;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name(entry->d_name);
        if (name.compare(0, kTemporaryPrefix.size(), kTemporaryPrefix) != 0)
            continue;
        // ".pindle-move-{pid}-XXXXXX": a copy of a process that still runs may be in progress.
        const pid_t pid = process_id(name.substr(kTemporaryPrefix.size()));
        if (pid > 0 && pid != ::getpid() && process_is_alive(pid))
            continue;
        const std::string path = native + '/' + name;
        struct stat status;
        if (::lstat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode) && ::unlink(path.c_str()) == 0)
            removed.push_back(path);
    }
    ::closedir(listing);
    return removed;
}

int name_limit(const Path &folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? int(limit) : NAME_MAX;
}

void set_lease_refusal_for_tests(int error_number)
{
    lease_refusal = error_number;
}

}  // namespace SafeMove
