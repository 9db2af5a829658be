#pragma once

#include "core/Result.h"

#include <QDateTime>
#include <QString>

// The files of an update in the update folder, and the hand-off to the updater program.
namespace HandOff {

// "OVRIN:Pindle_update_YYYYMMDD_HHMMSS.zip" in the update folder, for the local time at which the
// update step starts. Windows takes no colon in a file name: there it is "OVRIN_Pindle_...".
QString archive_path(const QDateTime &start);

// The executable an update replaces: this running program's own, with links followed. The hub's
// record only names it; it never chooses which file is replaced.
QString running_executable();

// Whether this user can replace the executable in its folder: a program installed by the
// package manager (/usr/lib/pindle) is updated there, not here.
bool can_replace(const QString &installed);

// An executable's file name, the last component of its path (either separator counts: the
// record may be Windows's), and the new executable: the update folder joined with that name.
QString executable_name(const QString &path);
QString new_executable_path(const QString &installed);

// The updater program beside this program's code, and its copy in the update folder:
// "updater", "updater.exe" on Windows.
QString installed_updater();
QString updater_copy();

// Copies the updater into the update folder, replacing an earlier copy, and starts the copy with
// the installed and the new executable's paths, without waiting for it. A failure says why not.
Result<> start_updater(const QString &installed);

}  // namespace HandOff
