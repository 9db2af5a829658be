#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The program's style-sheet themes: brought from the hub into the suite database's `themes`
// table, and read back from it.
namespace ThemeCatalogue {

// Makes this program's stored themes mirror the hub's list, in one transaction: themes of the
// list are added or replaced, stored ones missing from it deleted. A theme whose style sheet is
// larger than 256 KiB is skipped, with one ERROR line, as if the list lacked it. Writes exactly
// one line on standard output; throws nothing, and on any failure stores nothing.
void fetch_and_store_themes(int program_id);

// The names of this program's active themes, by name. Throws DatabaseError.
QStringList fetch_theme_names();

// The style sheet of the active theme of that name (of whichever program SQLite finds first);
// empty when there is none. Throws DatabaseError.
std::optional<QString> active_style_sheet(const QString &theme_name);

}  // namespace ThemeCatalogue
