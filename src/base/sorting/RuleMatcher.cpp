/*
 * Tries each rule in turn, appending a trace entry with its tests, and stops at the first rule
 * whose type and keyword both pass, marking its index as decided. Otherwise the trace tells an
 * empty rule list from one where nothing matched. Keywords are kept in a map by their text, so
 * each distinct keyword is built only once over the matcher's life.
 */
#include "sorting/RuleMatcher.h"

MatchTrace RuleMatcher::match(const QVector<SortRule> &rules, const FileFacts &facts)
{
    using Test = MatchTrace::Test;
    MatchTrace trace;
    trace.tried.reserve(rules.size());
    for (const SortRule &rule : rules) {
        trace.tried.append(MatchTrace::Tried{rule, {}});
        QVector<Test> &tests = trace.tried.last().tests;
        const Keyword *keyword = nullptr;
        // "*" matches any name: no keyword is compiled, and the keyword test is recorded as
        // passed.
        if (rule.keyword != QLatin1String("*")) {
            keyword = &compiled(rule.keyword);
            // An invalid keyword fails its rule before the type test, and its error goes into the
            // trace.
            if (!keyword->is_valid()) {
                tests.append(Test{Test::Kind::Keyword, false, keyword->error()});
                continue;
            }
        }
        // The comparison is exact and case-sensitive: a file with extension "pdf" matches the type
        // "pdf" or "all", but not "PDF".
        const bool type_matches = rule.file_type == facts.extension || rule.file_type == QLatin1String("all");
        tests.append(Test{Test::Kind::FileType, type_matches, QString()});
        if (!type_matches)
            continue;
        // The name is searched only once the cheaper type test has passed.
        if (keyword) {
            const Result<bool> found = keyword->search(facts.name);
            tests.append(
                Test{Test::Kind::Keyword, found.ok() && found.value(), found.ok() ? QString() : found.error().text()});
            // A search that fails counts as no match, and the next rule is tried.
            if (!found.ok() || !found.value())
                continue;
        } else {
            tests.append(Test{Test::Kind::Keyword, true, QString()});
        }
        // The matching rule is the entry just appended, so its index is the last one.
        trace.decided = trace.tried.size() - 1;
        return trace;
    }
    trace.no_rule = rules.isEmpty() ? MatchTrace::NoRule::NoRules : MatchTrace::NoRule::NoneMatched;
    return trace;
}

const Keyword &RuleMatcher::compiled(const QString &keyword)
{
    // operator[] inserts an empty pointer for a new keyword, which is filled here. References into
    // a std::map stay valid, so the returned Keyword outlives later insertions.
    std::unique_ptr<Keyword> &found = keywords[keyword];
    if (!found)
        found = std::make_unique<Keyword>(keyword);
    return *found;
}
