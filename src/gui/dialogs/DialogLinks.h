#pragma once

#include <QString>

class QLabel;

// Rich-text anchors for the information dialogs. Addresses come from the settings file, so they
// are escaped before they go into markup.
namespace DialogLinks {

QString anchor(const QString &address, const QString &text);
// A mail link whose visible text is the address itself.
QString mail_anchor(const QString &address);
QString mail_anchor(const QString &address, const QString &text);

// A word-wrapped rich-text label whose links open in the desktop's browser or mail program.
QLabel *rich_label(const QString &html);

}  // namespace DialogLinks
