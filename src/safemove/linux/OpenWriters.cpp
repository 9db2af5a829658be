#include "OpenWriters.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Answer = OpenWriters::Answer;

bool is_process_id(const char *name)
{
    if (!*name)
        return false;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

// A process or a descriptor that ended while it was looked at has nothing open any more.
bool vanished(int error_number)
{
    return error_number == ENOENT || error_number == ESRCH;
}

// How descriptor `descriptor` of the process whose /proc folder is open as `process` was opened,
// from the octal "flags:" line of its fdinfo.
Answer access_of(int process, const char *descriptor)
{
    char path[sizeof "fdinfo/" + sizeof(dirent::d_name)];
    std::snprintf(path, sizeof path, "fdinfo/%s", descriptor);
    const int info = ::openat(process, path, O_RDONLY | O_CLOEXEC);
    if (info < 0)
        return vanished(errno) ? Answer::None : Answer::Unknown;
    char text[256];  // "pos:" and "flags:" are the first two lines
    const ssize_t got = ::read(info, text, sizeof text - 1);
    const int read_error = errno;
    ::close(info);
    if (got <= 0)
        return got == 0 || vanished(read_error) ? Answer::None : Answer::Unknown;
    text[got] = '\0';
    const char *flags = std::strstr(text, "flags:");
    if (!flags)
        return Answer::Unknown;
    const unsigned long mode = std::strtoul(flags + 6, nullptr, 8) & O_ACCMODE;
    return mode == O_WRONLY || mode == O_RDWR ? Answer::Writer : Answer::None;
}

// The descriptors of one process that lead to the file. Stops at the first writer, or where the
// rest can't be read.
Answer writers_in(int process, dev_t device, ino_t inode)
{
    const int descriptors = ::openat(process, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptors < 0)
        return vanished(errno) ? Answer::None : Answer::Unknown;
    DIR *listing = ::fdopendir(descriptors);
    if (!listing) {
        ::close(descriptors);
        return Answer::Unknown;
    }
    Answer answer = Answer::None;
    errno = 0;
    while (const dirent *entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat status;
        if (::fstatat(descriptors, entry->d_name, &status, 0) != 0)
            answer = vanished(errno) ? Answer::None : Answer::Unknown;
        else if (status.st_dev == device && status.st_ino == inode)
            answer = access_of(process, entry->d_name);
        if (answer != Answer::None)
            break;
        errno = 0;
    }
    if (answer == Answer::None && errno != 0 && !vanished(errno))
        answer = Answer::Unknown;  // the listing broke off
    ::closedir(listing);
    return answer;
}

}  // namespace

OpenWriters::Answer OpenWriters::of(dev_t device, ino_t inode)
{
    DIR *processes = ::opendir("/proc");
    if (!processes)
        return Answer::Unknown;
    Answer answer = Answer::None;
    errno = 0;
    while (const dirent *entry = ::readdir(processes)) {
        if (!is_process_id(entry->d_name))
            continue;
        Answer of_process = Answer::None;
        const int process = ::openat(::dirfd(processes), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (process < 0) {
            of_process = vanished(errno) ? Answer::None : Answer::Unknown;
        } else {
            of_process = writers_in(process, device, inode);
            ::close(process);
        }
        if (of_process == Answer::Writer) {
            answer = Answer::Writer;
            break;
        }
        if (of_process == Answer::Unknown)
            answer = Answer::Unknown;
        errno = 0;
    }
    if (answer == Answer::None && errno != 0)
        answer = Answer::Unknown;  // the listing broke off
    ::closedir(processes);
    return answer;
}
