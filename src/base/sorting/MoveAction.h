#pragma once

#include "sorting/Action.h"

// Moves a file into its rule's destination, by the safe move.
class MoveAction : public Action
{
public:
    ActionKind kind() const override { return ActionKind::Move; }
    SafeMove::Result carry_out(const Path &source, const Path &target,
                               SafeMove::FileSystem source_file_system) const override;
    SafeMove::Result undo(const ActionJournal &done) const override;
    // A temporary copy left in the target's folder is removed. A target that is whole (the same
    // file, or a copy with the source's size, modification time and bytes) beside its source, or a
    // target whose source is gone, means the move was made: the source is removed. Otherwise the
    // source stays, and a file at the target, which this program did not make, too.
    Repaired repair(const ActionIntent &intent) const override;
};
