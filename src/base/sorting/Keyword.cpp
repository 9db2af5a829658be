#include "sorting/Keyword.h"

#include "core/FilePath.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstring>

namespace {

QString message_of(int error_code)
{
    PCRE2_UCHAR text[256];
    const int length = pcre2_get_error_message(error_code, text, sizeof text);
    return QString::fromUtf8(reinterpret_cast<const char *>(text), length < 0 ? 0 : length);
}

// How often `byte` occurs in `bytes`; memchr finds it far quicker than a test of every byte.
unsigned count_of(const QByteArray &bytes, char byte)
{
    unsigned count = 0;
    const char *end = bytes.constData() + bytes.size();
    for (const char *at = bytes.constData();
         (at = static_cast<const char *>(std::memchr(at, byte, size_t(end - at)))) != nullptr; ++at)
        ++count;
    return count;
}

}  // namespace

void Keyword::Free::operator()(pcre2_code *code) const
{
    pcre2_code_free(code);
}
void Keyword::Free::operator()(pcre2_match_context *context) const
{
    pcre2_match_context_free(context);
}
void Keyword::Free::operator()(pcre2_match_data *data) const
{
    pcre2_match_data_free(data);
}
void Keyword::Free::operator()(pcre2_jit_stack *stack) const
{
    pcre2_jit_stack_free(stack);
}

Keyword::Keyword(const QString &pattern)
{
    if (pattern.size() > kLongestPattern) {
        refuse(QStringLiteral("it is longer than %1 characters").arg(kLongestPattern));
        return;
    }
    const QByteArray text = pattern.normalized(QString::NormalizationForm_C).toUtf8();
    // \C would match a single byte of a character and leave the search inside it.
    const uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_CASELESS | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C;
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.constData()), PCRE2_SIZE(text.size()), options,
                             &error_code, &error_offset, nullptr));
    if (!code) {
        refusal = Fault::Invalid;
        compile_error = message_of(error_code);
        return;
    }
    uint32_t groups = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
    if (groups > kMostGroups) {
        refuse(QStringLiteral("it has more than %1 groups").arg(kMostGroups));
        return;
    }
    uint32_t all_options = 0;
    uint32_t first_code_type = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_ALLOPTIONS, &all_options);
    pcre2_pattern_info(code.get(), PCRE2_INFO_FIRSTCODETYPE, &first_code_type);
    uint32_t newline = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_NEWLINE, &newline);
    if (all_options & PCRE2_ANCHORED)
        start = Start::Beginning;
    // Line starts are counted by CR and LF; a keyword that takes other line breaks too may start
    // at any of its characters as far as the budget is concerned.
    else if (first_code_type == 2 && newline != PCRE2_NEWLINE_ANY)
        start = Start::LineStart;
    context.reset(pcre2_match_context_create(nullptr));
    pcre2_set_depth_limit(context.get(), kDepthLimit);
    // Machine code only: the interpreter keeps to the step limits too, but its steps cost so much
    // more that the budget would not bound the time. "(*NO_JIT)" makes the compiler return success
    // without compiling anything.
    const int compiled = pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    if (compiled != 0) {
        refuse(QStringLiteral("it cannot be compiled to machine code (%1)").arg(message_of(compiled)));
        return;
    }
    size_t machine_code = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_JITSIZE, &machine_code);
    if (machine_code == 0) {
        refuse(QStringLiteral("it cannot be compiled to machine code (it turns that off with (*NO_JIT))"));
        return;
    }
    jit_stack.reset(pcre2_jit_stack_create(32 * 1024, 512 * 1024, nullptr));
    pcre2_jit_stack_assign(context.get(), nullptr, jit_stack.get());
    // Only whether it matches counts, not where.
    match_data.reset(pcre2_match_data_create(1, nullptr));
}

Keyword::~Keyword() = default;

void Keyword::refuse(const QString &why)
{
    refusal = Fault::TooCostly;
    compile_error = why;
    code.reset();
}

unsigned Keyword::match_limit(const QByteArray &subject) const
{
    const auto size = unsigned(subject.size());
    // A name shorter than this has too few positions to spend the budget at the full limit.
    if (start == Start::Beginning || size < kSearchBudget / kMatchLimit)
        return kMatchLimit;
    unsigned positions = 1;
    if (start == Start::LineStart) {
        positions += count_of(subject, '\n') + count_of(subject, '\r');
    } else if (size <= 255) {
        // Within 255 bytes, every name on Linux, the bytes bound the characters closely enough,
        // and counting these would cost as much as searching for an ordinary keyword.
        positions += size;
    } else {
        // One position for each character: UTF-8 continuation bytes begin none.
        positions += unsigned(std::count_if(subject.begin(), subject.end(), [](char byte) {
            return (static_cast<unsigned char>(byte) & 0xc0) != 0x80;
        }));
    }
    return std::clamp(kSearchBudget / positions, 1u, kMatchLimit);
}

Result<bool> Keyword::search(const QByteArray &subject) const
{
    pcre2_set_match_limit(context.get(), match_limit(subject));
    const int result = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject.constData()),
                                   PCRE2_SIZE(subject.size()), 0, 0, match_data.get(), context.get());
    if (result >= 0)
        return true;
    if (result == PCRE2_ERROR_NOMATCH)
        return false;
    return Error(message_of(result));
}

QByteArray Keyword::subject(const Path &file_name)
{
    const QString text = file_name.text();
    if (FilePath::is_text(text))
        return text.normalized(QString::NormalizationForm_C).toUtf8();
    return file_name.native();
}
