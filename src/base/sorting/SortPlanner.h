#pragma once

#include "SafeMove.h"
#include "sorting/Keyword.h"
#include "sorting/SortDecision.h"
#include "sorting/UnfinishedFiles.h"
#include "store/SortingRule.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>
#include <map>
#include <memory>
#include <optional>

// Decides, for the files lying directly in the watch folders, whether a file may be sorted now,
// which rule matches it and the path it gets. It moves nothing and writes to neither log, so the
// sort and the preview of what a sort would do share it and can never disagree.
class SortPlanner
{
public:
    // Why a file is left alone before any rule is tried.
    enum class HoldBack { None, Gone, NotRegular, Unfinished, Placeholder, OpenInEditor, Busy };

    struct FileState
    {
        bool exists = false;   // something lies at the path, a dangling link included
        bool regular = false;  // a regular file, or a link to one
        qint64 size = 0;
        qint64 modified = 0;  // nanoseconds since the epoch on Linux, the system's ticks on Windows
    };

    // Reads the names of unfinished files from the settings.
    SortPlanner();

    static FileState state_of(const QString &path);
    // `ask_writers`: whether to ask the system if another program is writing the file.
    HoldBack hold_back(const QString &path, const FileState &file, bool ask_writers) const;
    QString hold_back_text(HoldBack reason, const QString &path) const;

    // The decision for one file by the enabled rules as they stand now. Throws DatabaseError
    // when the rules can't be read.
    SortDecision decide(const QString &src_path);
    // A target given out in a preview of a pass counts as taken for the files after it, as the
    // file moved there would in the pass itself.
    void claim(const QString &target);
    // The targets given out are taken now, or free again where a move failed.
    void release_claims();

    // Whether a destination is `folder` itself, under any name.
    bool is_same_folder(const QString &destination, const QString &folder);

private:
    const QVector<SortingRule> &enabled_rules();
    const Keyword &compiled(const QString &keyword);
    SafeMove::Place place_of(const QString &path, QString *error) const;
    static QString claim_key(const QString &path);
    QString free_target(const QString &destination, const QString &file_name, QString *problem) const;

    const UnfinishedFiles unfinished;
    QVector<SortingRule> rules;
    std::optional<int> rules_version;  // the data version the rules were read at
    std::map<QString, std::unique_ptr<Keyword>> keywords;
    QHash<QPair<QString, QString>, bool> destinations;  // (destination, folder) -> the same folder
    QSet<QString> claimed;
};
