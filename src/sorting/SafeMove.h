#pragma once

#include <QString>
#include <functional>

// Moves one file without ever replacing what lies at the target. Within one volume the file is
// renamed; across volumes it is copied beside the target, flushed, checked against the source,
// given the target name and only then is the source deleted. On failure the source stays where
// it was and no partial copy is left behind.
namespace SafeMove {

// True when the file now lies at `target`; otherwise false, with the system's description of
// the failure in `error` (for example "File exists" when something lies at the target).
bool move_file(const QString &source, const QString &target, QString *error);

// Called during a move across volumes when the copy is complete, before it is checked against
// the source and given its final name: tests change the source or the target at that moment.
void set_copy_finished_hook(std::function<void()> hook);

}  // namespace SafeMove
