/*
 * Builds HTML anchors whose address and text are escaped, and rich-text labels whose links open
 * outside the program; a mail anchor is a plain anchor with a mailto: prefix.
 */
#include "dialogs/DialogLinks.h"

#include <QLabel>

namespace DialogLinks {

QString anchor(const QString &address, const QString &text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), text.toHtmlEscaped());
}

QString mail_anchor(const QString &address)
{
    return mail_anchor(address, address);
}

QString mail_anchor(const QString &address, const QString &text)
{
    return anchor(QStringLiteral("mailto:") + address, text);
}

QLabel *rich_label(const QString &html)
{
    auto *label = new QLabel(html);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setOpenExternalLinks(true);
    return label;
}

}  // namespace DialogLinks
