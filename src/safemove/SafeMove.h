#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Moves one file without ever replacing what lies at the target and without ever moving a file
// that another program is still writing. Within one volume the file is renamed; across volumes
// it is copied beside the target under a temporary name, flushed, checked against the source,
// given the target name and only then is the source deleted. On failure the source stays where
// it was and no partial copy is left behind. A symbolic link is moved as a link that still
// reaches the same file.
//
// Plain C++ and the system's own calls, so that the same code is checked on every platform it
// is built for; paths are the platform's own (bytes on Linux, UTF-16 on Windows).
namespace SafeMove {

using Path = std::filesystem::path;

enum class Outcome {
    Moved,  // the file now lies at the target
    // Another program has it open for writing, or changed it during the move: it stays. Where
    // the system gives no lease on a file of this user (a file system without leases), also a
    // move across volumes while it can't be told that no program writes it.
    Busy,
    Failed,  // it stays; `error` says why
};

struct [[nodiscard]] Result
{
    Outcome outcome;
    std::string error;  // UTF-8, the system's description, for example "File exists"
    // A failure that the user may mend without touching the file (no space, a read-only volume,
    // no permission): the same move may succeed later.
    bool may_pass = false;
    // Moved, although whether another program writes the file could not be told: it belongs to
    // another user, on whose file the system gives no lease and whose processes' open files can't
    // be read. A copy across volumes was checked against the source's size and time instead.
    bool writers_unknown = false;
};

// Where writers can be seen. On a network or FUSE file system a program on another computer, or
// behind another mount, writes a file without breaking a lease, without being refused a handle and
// without a change notification: only the file's size and time tell.
enum class FileSystem {
    Local,
    Remote,
    Unknown,  // the folder can't be looked at (gone, no access): ask again later
};
// Linux: NFS, SMB/CIFS, FUSE, 9p, Ceph, AFS, Coda, NCP, OCFS2, GFS2, Lustre and GPFS are Remote,
// by statfs's f_type. Windows: a network drive or a UNC path. One system call.
FileSystem file_system_of(const Path &folder);

// `source_file_system`: that of the source's folder. From a Remote one, a copy across volumes
// deletes the source only if its size and time are still those it was copied with a second after
// the copy.
Result move_file(const Path &source, const Path &target, FileSystem source_file_system = FileSystem::Local);

// What lies at a path, as a free name for a moved file. Windows: a name that differs only in case
// from one in the folder is taken, and a name that Windows can't keep as it is (a device name
// such as "CON" or "aux.txt", a dot or a space at its end) is neither free nor taken.
enum class Place { Free, Taken, Unknown };
// `error`: why the place is Unknown.
Place place_of(const Path &path, std::string *error);

// True when another program has the file open for writing. Linux, where no lease can be had on
// a file system without leases: also true when the open files of some process can't be read
// (another user's, unless running as root). False for another user's file where that can't be
// told, for a file this user may not read and for a symbolic link, which is moved as a link.
bool being_written(const Path &path);

// Removes the temporary copies that interrupted moves of an earlier run left in `folder` (a
// crash during a copy across volumes); returns their paths.
std::vector<Path> remove_leftovers(const Path &folder);

// The longest name that the file system of `folder` takes: bytes on Linux, UTF-16 code units on
// Windows.
int name_limit(const Path &folder);

// Called during a move across volumes when the copy is complete, before it is checked against
// the source and given its final name: tests change the source or the target at that moment. One
// hook for the whole process, on whichever thread moves; {} removes it.
void set_copy_finished_hook(std::function<void()> hook);

// Makes file_system_of answer Remote for `folder` whatever its file system (an empty path: for
// none), so that tests take the path of a network folder on any file system.
void set_remote_folder_for_tests(const Path &folder);

#ifndef _WIN32
// Makes every lease on a file be refused with `error_number` (0: leases as the system gives
// them), so that tests take the path of a file system without leases on any file system.
void set_lease_refusal_for_tests(int error_number);
#endif

}  // namespace SafeMove
