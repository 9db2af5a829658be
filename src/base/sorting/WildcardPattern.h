#pragma once

#include <QString>
#include <string>
#include <vector>

// A wildcard pattern of the [sorting] ignore setting, read as
// QRegularExpression::wildcardToRegularExpression reads one and matched against a whole name
// without regard to case: "*" stands for any run of characters, "?" for any one, "[...]" for one
// of a set ("[!...]" or "[^...]" for one outside it; "a-z" a range; "]" right after the opening
// taken as itself), and every other character for itself. A set that is not closed, or that holds
// a "/" (no name does) or a POSIX class, makes the pattern invalid.
//
// Matching takes at most the name's length times the pattern's in steps: a pattern has no
// backtracking to run away with, as "*a*a*a*a*a*a*a*a*b" had in a regular expression.
class WildcardPattern
{
public:
    explicit WildcardPattern(const QString &pattern);

    // A name as patterns read it, made once for all of them: its characters, and each without
    // regard to case.
    class Name
    {
    public:
        explicit Name(const QString &name);

    private:
        friend class WildcardPattern;
        std::u32string characters;
        std::u32string folded;
    };

    bool is_valid() const { return valid; }
    // Whether the pattern matches the whole name; an invalid one matches nothing.
    bool matches(const Name &name) const;

private:
    struct Range
    {
        char32_t first;
        char32_t last;
    };
    struct Token
    {
        enum class Kind { AnyRun, AnyOne, Set, Character } kind;
        char32_t character = 0;  // case-folded
        bool negated = false;
        std::vector<Range> ranges;

        bool matches(char32_t c, char32_t folded) const;
    };

    // Reads the set whose "[" is at `at`; returns where the pattern goes on, or -1.
    int read_set(const std::u32string &pattern, int at);

    std::vector<Token> tokens;
    bool valid = true;
};
