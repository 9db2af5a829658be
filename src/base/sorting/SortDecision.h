#pragma once

#include "core/Path.h"
#include "sorting/MatchTrace.h"
#include "sorting/SortRule.h"
#include "store/ActionKind.h"

#include <QString>
#include <QStringList>

// What sorting does with one file lying in the watch folder, decided before anything is touched.
// The sort itself carries it out; the preview only shows it.
struct SortDecision
{
    enum class Verdict {
        Move,                 // to `target`, by `rule`
        NoRule,               // no enabled rule matches: the file stays
        RelativeDestination,  // the matching rule's destination is not an absolute path
        OwnFolder,            // the matching rule's destination is the watch folder itself
    };

    Verdict verdict = Verdict::NoRule;
    // "Regex error with keyword ..." for each rule with an invalid keyword that was tried, in order.
    QStringList keyword_errors;
    SortRule rule;                         // the matching rule, unless NoRule
    ActionKind action = ActionKind::Move;  // what the rule does with the file
    MatchTrace trace;                      // how the rules were tried
    bool creates_destination = false;      // nothing lies at the destination yet: it is made first
    // Why the destination can't be made, as far as can be told without trying; empty otherwise.
    QString destination_problem;
    Path target;  // Move: the path the file gets, a free name when its own is taken
    // Move: why the file system can't tell whether `target` is free ("File name too long"); the
    // file stays. Empty otherwise.
    QString target_problem;
};
