/*
 * Builds the suite's and the program's fixed file and folder paths by joining names onto a root
 * that OVRIN_ROOT can replace. It also finds the user's home and desktop, the program's code
 * folder and resource files. Every path is assembled from text with join(). Nothing is cached, so
 * each call reads the environment and, for the desktop, the user-dirs file again.
 */
#include "core/Locations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace Locations {

namespace {
QString environment(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}
}  // namespace

QString join(const QString &folder, const QString &name)
{
    // For example, "C:\OVRIN" and "DB" give "C:\OVRIN\DB", while "/" and "x" give "/x" with no
    // doubled separator.
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

QString suite_root()
{
    const QString overridden = environment("OVRIN_ROOT");
    // An override is taken as given except for its separators, which become the native ones.
    if (!overridden.isEmpty())
        return QDir::toNativeSeparators(overridden);
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\OVRIN");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/OVRIN");
#endif
}

QString directory_path()
{
    return join(suite_root(), QStringLiteral("Pindle"));
}
QString plugin_directory()
{
    return join(directory_path(), QStringLiteral("Plugins"));
}
QString db_dir()
{
    return join(suite_root(), QStringLiteral("DB"));
}
QString updates_dir()
{
    return join(suite_root(), QStringLiteral("Updates"));
}
QString program_database_file()
{
    return join(directory_path(), QStringLiteral("pindle.db"));
}
QString default_path_file()
{
    return join(directory_path(), QStringLiteral("default_path.txt"));
}
QString settings_file()
{
    return join(directory_path(), QStringLiteral("pindle.ini"));
}
QString suite_database_file()
{
    return join(db_dir(), QStringLiteral("MasterDB.db"));
}

QString user_profile()
{
    // USERPROFILE wins on every platform when it is set.
    const QString profile = environment("USERPROFILE");
    if (!profile.isEmpty())
        return profile;
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(QDir::homePath());
#else
    const QString home = environment("HOME");
    // An empty or unset HOME falls back to Qt's own idea of the home.
    return home.isEmpty() ? QDir::homePath() : home;
#endif
}

#ifndef Q_OS_WIN
namespace {
// The desktop that the XDG user-dirs file names ("$HOME/Schreibtisch" or an absolute path), or
// an empty text when it names none that can be used. The file is written by xdg-user-dirs as
// shell assignments; only the two forms it writes are valid there.
QString xdg_desktop_folder(const QString &home)
{
    QString config = environment("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME means the home's ".config".
    if (!QDir::isAbsolutePath(config))
        config = join(home, QStringLiteral(".config"));
    QFile file(join(config, QStringLiteral("user-dirs.dirs")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QString folder;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("XDG_DESKTOP_DIR=")))
            continue;
        QString value = line.mid(int(qstrlen("XDG_DESKTOP_DIR=")));
        // The surrounding quotes that xdg-user-dirs writes are stripped; an unquoted value is
        // taken as it stands.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // The remainder after "$HOME" is appended to the home. With home "/home/u",
        // "$HOME/Desktop" gives "/home/u/Desktop" and "$HOME" alone gives "/home/u".
        if (value == QLatin1String("$HOME") || value.startsWith(QLatin1String("$HOME/")))
            folder = QDir::cleanPath(home + value.mid(5));
        else if (value.startsWith(QLatin1Char('/')))
            folder = QDir::cleanPath(value);
        else
            folder.clear();  // a relative path names no folder; the last assignment counts, as in a shell
    }
    // Empty when the file has no XDG_DESKTOP_DIR line, or when its last such line is relative.
    return folder;
}
}  // namespace
#endif

QString desktop_folder()
{
#ifndef Q_OS_WIN
    // A localised desktop (~/Schreibtisch) is where the user's files land.
    const QString xdg = xdg_desktop_folder(user_profile());
    if (!xdg.isEmpty())
        return xdg;
#endif
    return join(user_profile(), QStringLiteral("Desktop"));
}

QString program_code_folder()
{
    // Without an application object, the folder of the resolved /proc/self/exe link serves
    // instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString resource_path(const QString &relative_name)
{
    // A name present in the working directory takes precedence over the copy beside the program.
    const QString in_resource_folder = QDir::current().filePath(relative_name);
    if (QFileInfo::exists(in_resource_folder))
        return in_resource_folder;
    return QDir(program_code_folder()).filePath(relative_name);
}

QString app_icon_file()
{
    return QDir(program_code_folder()).filePath(QStringLiteral("app_icon.ico"));
}

}  // namespace Locations
