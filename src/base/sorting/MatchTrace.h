#pragma once

#include "sorting/SortRule.h"

#include <QString>
#include <QVector>

// How the rules were tried on one file: for each rule in the order tried, each test made and its
// result, and the rule that decided or why none did.
struct MatchTrace
{
    struct Test
    {
        enum class Kind {
            Keyword,   // the keyword compiled, or was searched in the name ("*": any name)
            FileType,  // the rule's file type against the file's extension ("all": any)
        };
        Kind kind = Kind::Keyword;
        bool passed = false;
        QString error;  // Keyword: why it could not be compiled or searched; empty otherwise
    };

    struct Tried
    {
        SortRule rule;
        QVector<Test> tests;  // in the order made; the first that fails is the last
    };

    // Why no rule decided.
    enum class NoRule {
        None,         // a rule decided
        NoRules,      // no rule is enabled
        NoneMatched,  // every enabled rule was tried and failed a test
    };

    QVector<Tried> tried;
    int decided = -1;  // index in `tried` of the rule that decided; -1 when none did
    NoRule no_rule = NoRule::None;

    const SortRule *deciding_rule() const { return decided < 0 ? nullptr : &tried.at(decided).rule; }
};
