#pragma once

#include "SafeMove.h"
#include "core/Path.h"
#include "store/ActionKind.h"

struct ActionIntent;
struct ActionJournal;

// What a rule does with a file. Every action has the same life: the decision plans it, its intent
// is journaled before anything on disk changes, it is carried out without ever replacing a file,
// its outcome is recorded (OutcomeRecord), Undo Last Run takes it back while the file is as the
// action left it, and the start after a crash finishes or undoes it. The sorting, the undo and the
// repair reach each action through this interface alone.
class Action
{
public:
    // What the repair of an interrupted action found.
    enum class Repaired {
        Made,     // the action was made: it is recorded as the run would have
        NotMade,  // the file stays where it was: the intent ends
        Kept,     // it can't be finished now: the intent stays for the next start
    };

    virtual ~Action() = default;

    virtual ActionKind kind() const = 0;
    // Takes the file at `source` to `target`, never replacing what lies there.
    virtual SafeMove::Result carry_out(const Path &source, const Path &target,
                                       SafeMove::FileSystem source_file_system) const = 0;
    // Takes back what the journal row records: the file goes from its target to its source.
    virtual SafeMove::Result undo(const ActionJournal &done) const = 0;
    // An intent without an outcome, found at start: the files are put right, and what was found
    // is said in the diagnostic log.
    virtual Repaired repair(const ActionIntent &intent) const = 0;

    // The action of a kind; null for a kind this program does not know (a newer one wrote it).
    static const Action *of(ActionKind kind);
};
