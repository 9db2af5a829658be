#pragma once

#include "core/Path.h"
#include "sorting/FolderListing.h"
#include "sorting/WildcardPattern.h"

#include <QStringList>
#include <vector>

// Files that say they are not finished yet and must never be sorted: names of partial downloads
// and lock files (wildcard patterns such as "*.part" or "~$*", compared without regard to case),
// and the empty placeholder that a browser leaves under the final name while the download runs
// beside it ("x.pdf" next to "x.pdf.part").
class UnfinishedFiles
{
public:
    // A pattern that is not a valid wildcard is passed over; the others stay in force.
    explicit UnfinishedFiles(const QStringList &patterns);

    const QStringList &invalid_patterns() const { return invalid; }

    bool is_unfinished_name(const Path &file_name) const;
    // An empty file for which a partial download of the same name exists: looked up on disk, or in
    // the listing of its folder.
    bool is_placeholder(const Path &path, qint64 size) const;
    bool is_placeholder(const Path &path, qint64 size, const FolderListing &neighbours) const;

private:
    std::vector<WildcardPattern> names;
    QStringList partial_suffixes;  // ".part" for "*.part": what a partial download adds to the name
    QStringList invalid;
};
