#pragma once

#include "sorting/MatchTrace.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>

// What a sort pass would do now with each entry lying directly in the watch folders, decided by
// the sorting's own planner in the order the pass takes them: folder after folder in list order.
// It moves nothing and writes to neither log.
namespace RulePreview {

struct Row
{
    QString folder;  // the watch folder it lies in
    QString name;
    QString rule;      // "keyword (file type)" of the matching rule; empty when none matches
    QString target;    // the path the file would get; empty when it stays
    QString reason;    // why it stays, or why its move would fail; empty when it moves
    MatchTrace trace;  // how the rules were tried on it; empty when none were
};

// Hands the rows on in batches as they are decided, the first after a few rows so that they
// show at once. Stops early once `cancelled` is true. A folder that can't be listed is passed
// over; returns "Cannot read {folder}: {reason}" for each, one a line, or an empty text. Throws
// DatabaseError when the rules can't be read.
QString read(const QStringList &watch_folders, const std::atomic<bool> &cancelled,
             const std::function<void(const QVector<Row> &rows)> &deliver);

}  // namespace RulePreview
