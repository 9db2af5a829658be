#include "suite/ThemeStyle.h"

#include <QRegularExpression>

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

QString without_urls(const QString &style_sheet, int *removed)
{
    // Each letter of "url" as CSS lets it be written: itself in either case, or a backslash
    // escape of its code or of the letter.
    static const QRegularExpression url_start(QStringLiteral("(u|\\\\0{0,4}(55|75)(\r\n|[ \t\r\n\f])?|\\\\u)"
                                                             "(r|\\\\0{0,4}(52|72)(\r\n|[ \t\r\n\f])?|\\\\r)"
                                                             "(l|\\\\0{0,4}(4c|6c)(\r\n|[ \t\r\n\f])?|\\\\l)\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    QString result;
    *removed = 0;
    int from = 0;
    for (QRegularExpressionMatch start = url_start.match(style_sheet); start.hasMatch();
         start = url_start.match(style_sheet, from)) {
        result += style_sheet.mid(from, start.capturedStart() - from);
        ++*removed;
        // To the first closing parenthesis outside a quoted text, or to the end.
        int at = start.capturedEnd();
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
        from = qMin(at + 1, int(style_sheet.size()));
    }
    return result + style_sheet.mid(from);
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
