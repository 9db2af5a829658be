#include "suite/ThemeStyle.h"

#include <QRegularExpression>
#include <array>
#include <vector>

namespace ThemeStyle {

bool is_light_theme(const QString &hex_color)
{
    QString digits = hex_color.mid(1);
    if (digits.size() == 3)
        digits = QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
    const qint64 number = digits.toLongLong(nullptr, 16);
    const int red = int((number >> 16) & 0xFF);
    const int green = int((number >> 8) & 0xFF);
    const int blue = int(number & 0xFF);
    return (0.299 * red + 0.587 * green + 0.114 * blue) / 255 > 0.5;
}

QString background_color(const QString &style_sheet)
{
    static const QRegularExpression declared(
        QStringLiteral("QWidget\\s*\\{\\s*background-color\\s*:\\s*(#[0-9a-fA-F]{3,6});"),
        QRegularExpression::CaseInsensitiveOption);
    const QString colour = declared.match(style_sheet).captured(1);
    // Four or five digits are no colour at all.
    return colour.size() == 4 || colour.size() == 7 ? colour : QStringLiteral("#FFFFFF");
}

namespace {

// Recognises the start of a url reference, "url(", however a style sheet may spell it for Qt, at
// any depth: a sheet can set another through a string (qproperty-styleSheet), and each parse turns
// a backslash and the character after it into that character, and a hex escape ("\75") into the
// character of that code. Whatever the depth, a character so written is the character itself (in
// either case) or a run that starts with a backslash, holds nothing but backslashes, hex digits,
// blanks and the character, and does not end in a backslash. Blanks may stand before the "(". The
// recognizer reads one character at a time and keeps, for each way of being inside such a start,
// where that start began.
class UrlStart
{
public:
    // Reads the character at `position`; returns where a start that it completes began, or -1.
    int read(QChar c, int position)
    {
        const UrlStart before = *this;
        start.fill(-1);
        int completed = -1;
        const auto begin_part = [&](int part, int from) {
            if (from < 0)
                return;
            if (is_part(part, c))
                completed = earliest(completed, complete(part, Literal, from));
            else if (c == QLatin1Char('\\'))
                keep(at(part, Open), from);
        };
        begin_part(0, position);
        for (int part = 0; part < kParts; ++part) {
            const int from = earliest(before.start[at(part, Open)], before.start[at(part, Escaped)]);
            if (from < 0 || !in_escape(part, c))
                continue;
            if (c == QLatin1Char('\\'))
                keep(at(part, Open), from);
            else
                completed = earliest(completed, complete(part, Escaped, from));
        }
        for (int part = 1; part < kParts; ++part)
            begin_part(part, before.done(part - 1));
        if (c.isSpace())
            keep(kBlank, before.done(2));
        return completed;
    }

private:
    static constexpr int kParts = 4;  // u, r, l and "("
    // Within a part: escaped with the backslash last, escaped and complete, written as itself.
    enum Way { Open, Escaped, Literal };
    static constexpr int kBlank = 3 * kParts;  // blanks after the "l"
    static constexpr int at(int part, Way way) { return part * 3 + way; }

    static bool is_part(int part, QChar c)
    {
        static const char parts[kParts + 1] = "url(";
        return c.toLower() == QLatin1Char(parts[part]);
    }

    static bool in_escape(int part, QChar c)
    {
        const ushort code = c.unicode();
        return c == QLatin1Char('\\') || (code >= '0' && code <= '9') || (code >= 'a' && code <= 'f')
            || (code >= 'A' && code <= 'F') || c.isSpace() || is_part(part, c);
    }

    // Where a start with `part` complete began, or -1.
    int done(int part) const
    {
        const int from = earliest(start[at(part, Escaped)], start[at(part, Literal)]);
        return part == 2 ? earliest(from, start[kBlank]) : from;
    }

    // The last part completes the whole: its beginning is returned, and nothing kept.
    int complete(int part, Way way, int from)
    {
        if (part == kParts - 1)
            return from;
        keep(at(part, way), from);
        return -1;
    }

    // The earliest beginning is kept: all of a spelling is taken out, with nothing of it left to
    // join the text after it.
    static int earliest(int one, int other) { return one < 0 ? other : other < 0 ? one : qMin(one, other); }
    void keep(int state, int from) { start[state] = earliest(start[state], from); }

    std::array<int, 3 *kParts + 1> start = filled();
    static std::array<int, 3 * kParts + 1> filled()
    {
        std::array<int, 3 * kParts + 1> none;
        none.fill(-1);
        return none;
    }
};

// Where a url reference that starts before `at` ends: past the first closing parenthesis outside
// a quoted text, or at the end.
int reference_end(const QString &style_sheet, int at)
{
    QChar quote;
    for (; at < style_sheet.size(); ++at) {
        const QChar c = style_sheet.at(at);
        if (c == QLatin1Char('\\'))
            ++at;
        else if (!quote.isNull() && c == quote)
            quote = QChar();
        else if (quote.isNull() && (c == QLatin1Char('"') || c == QLatin1Char('\'')))
            quote = c;
        else if (quote.isNull() && c == QLatin1Char(')'))
            break;
    }
    return qMin(at + 1, int(style_sheet.size()));
}

}  // namespace

QString without_urls(const QString &style_sheet, int *removed)
{
    // What is kept is read as it grows, so that text joined where a reference was taken out is
    // read as the sheet will be: "uurl()rl(" leaves no "url(".
    QString kept;
    std::vector<UrlStart> after{UrlStart()};  // the recognizer after each character kept
    *removed = 0;
    for (int at = 0; at < style_sheet.size();) {
        const QChar c = style_sheet.at(at);
        UrlStart reader = after.back();
        const int begun = reader.read(c, kept.size());
        if (begun < 0) {
            kept += c;
            after.push_back(reader);
            ++at;
            continue;
        }
        ++*removed;
        kept.truncate(begun);
        after.resize(size_t(begun) + 1);
        at = reference_end(style_sheet, at + 1);
    }
    return kept;
}

QString with_contrast_rules(const QString &style_sheet)
{
    const QString background = background_color(style_sheet);
    const QString contrast = is_light_theme(background) ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
    const QString selector(12, QLatin1Char(' '));
    const QString declaration(16, QLatin1Char(' '));
    return style_sheet + QLatin1Char('\n') + selector
        + QStringLiteral("QHeaderView::section, QTabBar::tab, QToolBar::item {\n") + declaration
        + QStringLiteral("background-color: %1;\n").arg(background) + declaration
        + QStringLiteral("color: %1;\n").arg(contrast) + declaration
        + QStringLiteral("border: 1px solid %1;\n").arg(contrast) + declaration + QStringLiteral("padding: 4px;\n")
        + selector + QStringLiteral("}\n") + selector + QStringLiteral("QToolBar {\n") + declaration
        + QStringLiteral("border: none;\n") + selector + QStringLiteral("}\n") + selector
        + QStringLiteral("QToolButton {\n") + declaration + QStringLiteral("border: 1px solid %1;\n").arg(contrast)
        + declaration + QStringLiteral("padding: 2px;\n") + selector + QStringLiteral("}\n") + selector;
}

}  // namespace ThemeStyle
