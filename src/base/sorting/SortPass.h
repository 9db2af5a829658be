#pragma once

#include "core/Clock.h"
#include "core/Path.h"
#include "sorting/ActionRunner.h"
#include "sorting/FolderListing.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <exception>
#include <functional>

class OutcomeJournal;
class SortPlanner;
class SortReporter;

// The sort pass: every file lying directly in the watch folders, folder after folder in list
// order and in the order each folder lists them, a batch of files at a time: the "File Sorted"
// entries and the intents of a batch are written in one transaction before its first action, the
// outcomes of its actions in one after its last, so a pass costs two commits per batch rather than
// per file. A file's neighbours (an editor's marker, a partial download) are looked up in the
// folder's listing, read once.
class SortPass
{
public:
    // What a pass did: the files it moved and those it left where they lie, or, when it could not
    // list the watch folders, why. A pass that had to stop before its end says why.
    struct Summary
    {
        int moved = 0;
        int left = 0;
        QString failure;
        QString stopped;
    };

    // `pass_continues`, asked between two files: false ends the pass there (the program is quitting).
    SortPass(std::function<bool()> pass_continues, const Clock &clock, SortPlanner &planner, ActionRunner &runner,
             OutcomeJournal &journal, SortReporter &reporter);

    // Lists the folders. A folder that can't be listed is reported and the others are sorted; the
    // pass fails only when none can be.
    void begin(const QStringList &watch_folders);
    // Goes on until the pass is over (true) or the records of its actions must wait for the
    // program database (false: call it again later, and it takes up where it stopped).
    bool go_on();
    const Summary &result() const { return pass; }

private:
    struct File
    {
        Path path;
        int listing = 0;  // index in `listings`
    };

    bool stops();
    bool stop_at(const Path &src_path, const std::exception &failure);
    void sort_batch(QVector<ActionRunner::Planned> &batch);
    void end();

    const std::function<bool()> pass_continues;
    const Clock &clock;
    SortPlanner &planner;
    ActionRunner &runner;
    OutcomeJournal &journal;
    SortReporter &reporter;
    Summary pass;
    QVector<FolderListing> listings;
    QVector<File> files;
    int next = 0;
    bool over = true;
};
