#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Moves one file without ever replacing what lies at the target and without ever moving a file
// that another program is still writing. Within one volume the file is renamed; across volumes
// it is copied beside the target under a temporary name, flushed, checked against the source,
// given the target name and only then is the source deleted. On failure the source stays where
// it was and no partial copy is left behind. A symbolic link is moved as a link that still
// reaches the same file.
namespace SafeMove {

enum class Outcome {
    Moved,   // the file now lies at the target
    // Another program has it open for writing, or changed it during the move: it stays. Where
    // the system gives no lease on the file, also a move across volumes while it can't be told
    // that no program writes it.
    Busy,
    Failed,  // it stays; `error` says why
};

struct Result
{
    Outcome outcome;
    QString error;  // the system's description, for example "File exists"
    // A failure that the user may mend without touching the file (no space, a read-only volume,
    // no permission): the same move may succeed later.
    bool may_pass = false;
};

Result move_file(const QString &source, const QString &target);

// True when another program has the file open for writing. Linux, where no lease can be had (a
// file of another owner, a file system without leases): also true when the open files of some
// process can't be read (another user's, unless running as root); false for a file this user
// may not read and for a symbolic link, which is moved as a link.
bool being_written(const QString &path);

// Removes the temporary copies that interrupted moves of an earlier run left in `folder` (a
// crash during a copy across volumes); returns their paths.
QStringList remove_leftovers(const QString &folder);

// The longest name that the file system of `folder` takes, in the units of FilePath::name_length.
int name_limit(const QString &folder);

// Called during a move across volumes when the copy is complete, before it is checked against
// the source and given its final name: tests change the source or the target at that moment.
void set_copy_finished_hook(std::function<void()> hook);

#ifndef Q_OS_WIN
// Makes every lease on a file be refused with `error_number` (0: leases as the system gives
// them), so that tests take the path of a file system without leases on any file system.
void set_lease_refusal_for_tests(int error_number);
#endif

}  // namespace SafeMove
