#pragma once

#include <QString>

// What the program adds to a theme's style sheet: table headers, tabs and toolbar items in the
// theme's window background with a text colour that contrasts with it.
namespace ThemeStyle {

// Whether a colour "#RGB" or "#RRGGBB" is light: luminance (0.299 R + 0.587 G + 0.114 B) / 255
// above 0.5. Three digits are read as CSS reads them (#FFF is #FFFFFF).
bool is_light_theme(const QString &hex_color);

// The background colour that the style sheet declares first in a QWidget block, as written;
// "#FFFFFF" where it declares none of three or six digits.
QString background_color(const QString &style_sheet);

// The style sheet without any url(...) reference, which would make Qt open a file of its
// choosing (one that never ends reading, a FIFO, holds the window for good). `url(` counts in every
// spelling that Qt, or a sheet set through a string in it, could read as such: either case, CSS
// escapes ("\75 rl(", "u\rl(", "url\28") at any depth of escaping. A reference that never
// closes runs to the end, and text joined where one was taken out is read again, so that
// "uurl()rl(" leaves no "url(" and the result holds none. *removed tells how many were taken out.
QString without_urls(const QString &style_sheet, int *removed);

// The style sheet followed by the program's own rules, coloured for its background.
QString with_contrast_rules(const QString &style_sheet);

}  // namespace ThemeStyle
