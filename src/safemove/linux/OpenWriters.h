#pragma once

#include <sys/types.h>

// Which processes hold one file open for writing, read from /proc: what the mover asks where the
// kernel gives no lease on the file (a file of another owner, a file system without leases).
class OpenWriters
{
public:
    enum class Answer {
        None,     // no process has the file open for writing
        Writer,   // a process has it open for writing
        Unknown,  // the open files of some process can't be read (another user's, unless root)
    };

    // The file is named by its device and inode, as the descriptors under /proc/*/fd lead to them.
    // A writer seen answers Writer, also where the open files of other processes can't be read:
    // for another user's file, whose writers among that user's processes can't be seen anyway,
    // a writer among this user's own is still told.
    static Answer of(dev_t device, ino_t inode);
};
