#pragma once

// Moves cut off by a crash, a power loss or a kill are journaled as intents without an outcome
// (ActionIntent). At start, before sorting can begin and while this is the only instance, each is
// finished or undone, so that every file lies in exactly one place again:
// - a temporary copy left in the target's folder is removed;
// - a target that is whole (the same file, or a copy with the source's size, modification time
//   and bytes) beside its source, or a target whose source is gone, means the move was made: the
//   source is removed and the move logged and journaled once, as it would have been;
// - otherwise the source stays, and a file at the target, which this program did not make, too.
// One INFO line per file repaired.
namespace MoveRepair {

// Returns how many interrupted moves were found. Throws DatabaseError when the intents can't be
// read; one whose repair can't be recorded is reported and kept for the next start.
int repair_interrupted_moves();

}  // namespace MoveRepair
