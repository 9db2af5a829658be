#pragma once

#include "core/Path.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

struct pcre2_real_code_8;
struct pcre2_real_match_context_8;
struct pcre2_real_match_data_8;
struct pcre2_real_jit_stack_8;

// The keyword of a sorting rule: a regular expression searched anywhere in a file name, without
// regard to case for every letter. The name is searched as the file system gives it, in bytes (on
// Windows the UTF-8 form of its UTF-16 name): a byte that is not UTF-8 matches nothing in the
// keyword, and the rest of the name matches as text. Every search has a budget: a keyword that
// backtracks beyond it is a failed search, not a sorter held up for seconds on every file.
//
// One keyword serves one thread: a search reuses its match data.
class Keyword
{
public:
    explicit Keyword(const QString &pattern);
    ~Keyword();
    Keyword(const Keyword &) = delete;
    Keyword &operator=(const Keyword &) = delete;

    // Why a keyword is not searched: its pattern does not compile, or a search of it could not
    // keep to its budget. The interpreter, which PCRE2 falls back on where it cannot compile a
    // pattern to machine code (thousands of groups, or "(*NO_JIT)"), takes each step many times
    // as long as machine code does; a keyword longer than kLongestPattern or with more than
    // kMostGroups groups is refused before it comes near that.
    enum class Fault { None, Invalid, TooCostly };
    static constexpr int kLongestPattern = 1000;
    static constexpr uint32_t kMostGroups = 100;

    Fault fault() const { return refusal; }
    bool is_valid() const { return refusal == Fault::None; }
    // Why it is not searched: for an invalid pattern in the engine's words, for one too costly in
    // the program's ("it has more than 100 groups").
    QString error() const { return compile_error; }

    // Searches the bytes of a name: whether the keyword is found in it. A failed search carries the
    // engine's text, for example "match limit exceeded".
    Result<bool> search(const QByteArray &subject) const;

    // The bytes a name is searched in: a name that is text throughout in its composed Unicode form
    // (some file systems and archive tools store "é" as "e" and a combining accent), any other
    // exactly as the file system holds it.
    static QByteArray subject(const Path &file_name);

    // The engine counts its steps afresh at each start position in the name, so a keyword can take
    // nearly the limit at every one of them. A whole search therefore has a budget too, shared out
    // among the start positions it may try: on short names, and for keywords that can start only
    // at the beginning of the name (or of a line), each position keeps the full limit; on a
    // 255-byte name each gets 300 steps, more than an ordinary keyword needs on it (one whose
    // backtracking grows with the length of the name). Steps differ in cost (a step may scan the
    // rest of the name), so this bounds the time only roughly: the costliest keyword found within
    // it takes half the time it took under the limit of a position alone (bench/keywords). The
    // depth bounds the memory the backtracking takes.
    static constexpr unsigned kMatchLimit = 1000;
    static constexpr unsigned kSearchBudget = 256 * 300;
    static constexpr unsigned kDepthLimit = 1000;

private:
    // Leaves the keyword unsearched, saying why.
    void refuse(const QString &why);
    // The step limit of each start position for this keyword on the given bytes.
    unsigned match_limit(const QByteArray &subject) const;

    struct Free
    {
        void operator()(pcre2_real_code_8 *code) const;
        void operator()(pcre2_real_match_context_8 *context) const;
        void operator()(pcre2_real_match_data_8 *data) const;
        void operator()(pcre2_real_jit_stack_8 *stack) const;
    };

    std::unique_ptr<pcre2_real_code_8, Free> code;
    std::unique_ptr<pcre2_real_jit_stack_8, Free> jit_stack;
    std::unique_ptr<pcre2_real_match_context_8, Free> context;
    std::unique_ptr<pcre2_real_match_data_8, Free> match_data;
    QString compile_error;
    Fault refusal = Fault::None;
    // Where a match can start: anywhere, only at the beginning of the name, or there and after
    // a line break.
    enum class Start { Anywhere, Beginning, LineStart } start = Start::Anywhere;
};
