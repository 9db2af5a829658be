#pragma once

#include <QString>

// The fixed folders of the suite and of this program. On Windows they hang below C:\OVRIN,
// elsewhere below the generic data location; OVRIN_ROOT moves them anywhere (tests use it).
namespace Locations {

QString suite_root();
QString directory_path();    // program folder
QString plugin_directory();  // PLUGIN_DIRECTORY
QString db_dir();            // suite database folder (DB_DIR)
QString updates_dir();
QString program_database_file();
QString default_path_file();
QString settings_file();
QString suite_database_file();  // DB_PATH

// The user's home (USERPROFILE on Windows; USERPROFILE if set, else HOME elsewhere) and the
// Desktop folder: on Windows the home joined with "Desktop"; elsewhere the XDG desktop folder
// (XDG_DESKTOP_DIR of user-dirs.dirs), or the home joined with "Desktop" when none is named.
QString user_profile();
QString desktop_folder();

// Joins two path texts with the system's separator, unless the first already ends with one.
QString join(const QString &folder, const QString &name);

// The folder that holds the running program's code.
QString program_code_folder();

// Resource lookup: the name in the resource folder (the working directory) if it exists there,
// otherwise the name beside the program's code.
QString resource_path(const QString &relative_name);

// "app_icon.ico" beside the program's code, as the windows and dialogs take it.
QString app_icon_file();

}  // namespace Locations
