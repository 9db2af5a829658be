#pragma once

#include "core/Path.h"
#include "sorting/FileFacts.h"
#include "sorting/SortDecision.h"
#include "sorting/SortPlanner.h"
#include "store/OutcomeRecord.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

class Action;
class OutcomeJournal;
class SortReporter;
class SorterPlugins;
struct ActionIntent;

// Carries out the decisions of the sorting: a file is planned (its "File Sorted" entry and the
// decision by the rules as they stand), its action journaled as an intent, then carried out, and
// what it made of the file reported and journaled.
class ActionRunner
{
public:
    enum class Outcome {
        Moved,  // moved into the destination of its rule
        Done,   // left where it is for a reason that the next attempt would meet again
        Busy,   // another program is writing the file: try again later
        Retry,  // its destination failed in a way the user may mend (no space, read-only, no access)
    };

    // A file whose decision is made and whose intent is journaled before it is moved. The intent
    // id goes back to 0 once the action's outcome, or the end of an intent whose action did not
    // happen, is queued for writing.
    struct Planned
    {
        Path src_path;
        qint64 size = 0;
        SortDecision decision;
        qint64 intent_id = 0;
        FileFacts facts;
    };

    // The plug-ins, if given, are told of every file sorted.
    ActionRunner(SortPlanner &planner, OutcomeJournal &journal, SortReporter &reporter,
                 const SorterPlugins *sorter_plugins);

    // One file: planned, journaled, carried out, and what waits written. A failure to read the
    // file's size (FileAccessError) or of the program database before the action (DatabaseError)
    // reaches the caller. A failure line already written for it (kept in `reported`) is not
    // written again, nor, when it is tried `again` after such a failure, its "File Sorted" entry.
    Outcome sort(const Path &src_path, QString *reported, bool again);

    // The file's decision by the rules as they stand now; its times as `state` read them.
    Planned plan(const Path &src_path, const SortPlanner::FileState &state);
    // The "File Sorted" entries (not repeated when a file is tried `again`) and the intent of each
    // action, in one transaction.
    void record_examined(QVector<Planned> &files, bool again);
    Outcome carry_out(Planned &file, QString *reported);
    // The action did not happen, or won't: its intent ends with the next outcomes written.
    void end_intent(Planned &file);

private:
    Path created_folder_for(const SortDecision &decision) const;
    ActionIntent begin_intent(const Planned &file) const;
    bool plan_again(Planned &file);
    OutcomeRecord outcome_of(const Planned &file, OutcomeRecord::Result result, OutcomeRecord::Reason reason) const;
    void remove_leftovers_once(const QString &destination);
    void record_done(Planned &file, const Path &destination_path);

    SortPlanner &planner;
    OutcomeJournal &journal;
    SortReporter &reporter;
    const SorterPlugins *const sorter_plugins;  // none when null
    QSet<QString> cleaned_destinations;         // leftovers of interrupted moves removed this run
    QHash<QString, Path> created_folders;       // destination -> the outermost folder this run made for it
};
