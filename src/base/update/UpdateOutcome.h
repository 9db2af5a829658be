#pragma once

#include "core/Result.h"
#include "suite/ProgramInfo.h"

#include <QString>
#include <optional>

// What became of an update handed to the updater. Before the hand-off the program keeps the new
// record, and the stored one it replaces, in "update_record.json" in the update folder; the
// updater writes "update_outcome.txt" beside it: "done" once the new version runs, or "failed"
// and its reason. The record is stored only by the new version itself, so a failed update leaves
// the suite database naming the version that is installed, and is offered again.
namespace UpdateOutcome {

QString outcome_path();
QString record_path();

// Before the hand-off: keeps the new record and the stored one, and removes an old outcome.
// A failure says why not.
Result<> keep_record(const ProgramInfo &new_info);
// The update was not handed off: the kept record goes.
void forget_record();

// At start, before the program info sync. "done" for this version: stores the new record.
// "failed": puts the stored record back where the failed version had already stored its own, and
// returns the updater's reason, for the user. The outcome file is removed either way; none when
// no update failed. Throws DatabaseError when the suite database fails.
std::optional<QString> take_at_start();

// Whether take_at_start() found a failed update: it is offered again at the next start, not at
// this one.
bool failed_at_this_start();

}  // namespace UpdateOutcome
