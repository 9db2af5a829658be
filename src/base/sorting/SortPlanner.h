#pragma once

#include "SafeMove.h"
#include "core/Path.h"
#include "sorting/FileFacts.h"
#include "sorting/FolderListing.h"
#include "sorting/RuleMatcher.h"
#include "sorting/SortDecision.h"
#include "sorting/SortSettings.h"
#include "sorting/UnfinishedFiles.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>
#include <optional>

// Decides, for the files lying directly in the watch folders, whether a file may be sorted now,
// which rule matches it and the path it gets. It moves nothing and writes to neither log, so the
// sort and the preview of what a sort would do share it and can never disagree.
class SortPlanner
{
public:
    // Why a file is left alone before any rule is tried.
    enum class HoldBack { None, Gone, NotRegular, Unfinished, Placeholder, OpenInEditor, Busy, RemoteNotQuiet };

    // What hold_back looks at besides the file's name, kind and size.
    enum Check {
        Names = 0,
        Writers = 1,  // asks the system whether another program writes the file
        // On a network or FUSE file system: whether its modification time lies within the quiet
        // time, the one sign of another computer's writes that a single look has.
        RemoteQuiet = 2,
    };

    struct FileState
    {
        bool exists = false;   // something lies at the path, a dangling link included
        bool regular = false;  // a regular file, or a link to one
        qint64 size = 0;
        qint64 modified = 0;  // nanoseconds since the epoch on Linux, the system's ticks on Windows
        qint64 changed = 0;   // the time of its last change of data or name (Linux: ctime), as `modified`
    };

    // The names of unfinished files and the quiet time of network folders are the settings'.
    explicit SortPlanner(const SortSettings &settings);

    static FileState state_of(const Path &path);
    // How long ago a time of FileState was, by the system's clock, in milliseconds; negative for
    // a time still to come.
    static qint64 ms_since(qint64 file_time);
    // `checks`: Check values or-ed together. `neighbours`, when given: the listing of the file's
    // folder, in which its editor markers and partial downloads are looked up instead of on disk.
    HoldBack hold_back(const Path &path, const FileState &file, int checks, const FolderListing *neighbours = nullptr);
    QString hold_back_text(HoldBack reason, const Path &path) const;

    // The file system of a folder, looked at once (an answer of Unknown is asked again next time).
    SafeMove::FileSystem file_system(const Path &folder);
    // How long a file on a network or FUSE file system must have been unchanged.
    const qint64 remote_quiet_ms;

    // What is read of a file for its decision, from the state read of it.
    static FileFacts facts_of(const Path &path, const FileState &state);
    // The decision for one file by the enabled rules as they stand now. Throws DatabaseError
    // when the rules can't be read.
    SortDecision decide(const FileFacts &file);
    // A target given out in a preview of a pass counts as taken for the files after it, as the
    // file moved there would in the pass itself.
    void claim(const Path &target);
    // The targets given out are taken now, or free again where a move failed.
    void release_claims();

    // Whether a destination is `folder` itself, under any name.
    bool is_same_folder(const QString &destination, const Path &folder);

private:
    const QVector<SortRule> &enabled_rules();
    SafeMove::Place place_of(const Path &path, QString *error) const;
    static Path claim_key(const Path &path);
    Path free_target(const Path &destination, const Path &file_name, QString *problem) const;

    const UnfinishedFiles unfinished;
    QVector<SortRule> rules;
    std::optional<int> rules_version;  // the data version the rules were read at
    RuleMatcher matcher;
    QHash<QPair<QString, Path>, bool> destinations;  // (destination, folder) -> the same folder
    QSet<Path> claimed;
    QHash<Path, SafeMove::FileSystem> file_systems;
};
