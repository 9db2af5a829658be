#pragma once

#include <QString>
#include <QtGlobal>

// A sorting rule as sorting reads it: a plain value, apart from how the rules are stored. Its
// fields are those of the stored rule, in the same order.
struct SortRule
{
    qint64 id = 0;
    QString keyword;      // "*" for any name, otherwise an expression searched in the name
    QString file_type;    // an extension in lower case without the dot, or "all"
    QString destination;  // the folder a matching file goes to
    bool enabled = true;
    int priority = 0;  // rules are tried in ascending priority
};
