#include "sorting/WildcardPattern.h"

#include <QChar>
#include <QVector>

namespace {

char32_t case_folded(char32_t c)
{
    return char32_t(QChar::toCaseFolded(uint(c)));
}

// A folder separator, which no name holds.
bool is_separator(char32_t c)
{
#ifdef Q_OS_WIN
    return c == U'/' || c == U'\\';
#else
    return c == U'/';
#endif
}

std::u32string code_points(const QString &text)
{
    const QVector<uint> points = text.toUcs4();
    return std::u32string(points.cbegin(), points.cend());
}

}  // namespace

WildcardPattern::WildcardPattern(const QString &pattern)
{
    const std::u32string points = code_points(pattern);
    for (int at = 0; at < int(points.size());) {
        const char32_t c = points[size_t(at)];
        Token token;
        if (c == U'*') {
            token.kind = Token::Kind::AnyRun;
            // Runs next to each other match what one does.
            if (!tokens.empty() && tokens.back().kind == Token::Kind::AnyRun) {
                ++at;
                continue;
            }
        } else if (c == U'?') {
            token.kind = Token::Kind::AnyOne;
        } else if (c == U'[') {
            at = read_set(points, at);
            if (at < 0) {
                valid = false;
                tokens.clear();
                return;
            }
            continue;
        } else {
            token.kind = Token::Kind::Character;
            token.character = case_folded(c);
        }
        tokens.push_back(token);
        ++at;
    }
}

int WildcardPattern::read_set(const std::u32string &pattern, int at)
{
    Token set;
    set.kind = Token::Kind::Set;
    const int size = int(pattern.size());
    ++at;
    if (at < size && (pattern[size_t(at)] == U'!' || pattern[size_t(at)] == U'^')) {
        set.negated = true;
        ++at;
    }
    // A "]" first in the set is one of its characters, not its end.
    for (bool first = true; at < size && (first || pattern[size_t(at)] != U']'); first = false) {
        const char32_t c = pattern[size_t(at)];
        if (is_separator(c))
            return -1;
        // "[:alpha:]" and its kind are POSIX classes in a regular expression; "[." and "[=" are
        // refused there.
        if (c == U'[' && at + 1 < size
            && (pattern[size_t(at) + 1] == U':' || pattern[size_t(at) + 1] == U'.' || pattern[size_t(at) + 1] == U'='))
            return -1;
        if (at + 2 < size && pattern[size_t(at) + 1] == U'-' && pattern[size_t(at) + 2] != U']') {
            const char32_t last = pattern[size_t(at) + 2];
            if (last < c || is_separator(last))
                return -1;
            set.ranges.push_back({c, last});
            at += 3;
        } else {
            set.ranges.push_back({c, c});
            ++at;
        }
    }
    if (at >= size)
        return -1;  // never closed
    tokens.push_back(set);
    return at + 1;
}

bool WildcardPattern::Token::matches(char32_t c, char32_t c_folded) const
{
    switch (kind) {
    case Kind::AnyRun:
    case Kind::AnyOne: return true;
    case Kind::Character: return c_folded == character;
    case Kind::Set: break;
    }
    // Without regard to case: the character in any of its cases may lie in a range.
    const char32_t forms[] = {c, c_folded, char32_t(QChar::toLower(uint(c))), char32_t(QChar::toUpper(uint(c)))};
    bool inside = false;
    for (const Range &range : ranges) {
        for (const char32_t form : forms)
            inside = inside || (form >= range.first && form <= range.last);
    }
    return inside != negated;
}

WildcardPattern::Name::Name(const QString &name)
    : characters(code_points(name))
{
    folded.reserve(characters.size());
    for (const char32_t c : characters)
        folded.push_back(case_folded(c));
}

bool WildcardPattern::matches(const Name &name) const
{
    if (!valid)
        return false;
    const size_t count = name.characters.size();
    // Each "*" takes as few characters as it can; when the rest fails, the last "*" takes one more
    // and the rest is tried again from there. An earlier "*" never needs to take more, for the
    // last one can take anything it would leave: at most count times the tokens in steps.
    size_t token = 0;
    size_t at = 0;
    size_t last_run = tokens.size();  // none
    size_t run_end = 0;
    while (at < count) {
        if (token < tokens.size() && tokens[token].kind == Token::Kind::AnyRun) {
            last_run = token++;
            run_end = at;
        } else if (token < tokens.size() && tokens[token].matches(name.characters[at], name.folded[at])) {
            ++token;
            ++at;
        } else if (last_run < tokens.size()) {
            token = last_run + 1;
            at = ++run_end;
        } else {
            return false;
        }
    }
    while (token < tokens.size() && tokens[token].kind == Token::Kind::AnyRun)
        ++token;
    return token == tokens.size();
}
