#pragma once

#include "sorting/FileFacts.h"
#include "sorting/Keyword.h"
#include "sorting/MatchTrace.h"
#include "sorting/SortRule.h"

#include <QString>
#include <QVector>
#include <map>
#include <memory>

// Tries the rules on a file's facts, in the order given (the enabled rules by priority), and
// takes the first whose file type and keyword both match. Keywords are compiled once and kept.
class RuleMatcher
{
public:
    MatchTrace match(const QVector<SortRule> &rules, const FileFacts &facts);

private:
    const Keyword &compiled(const QString &keyword);

    std::map<QString, std::unique_ptr<Keyword>> keywords;
};
