#include "core/Locations.h"

#include <QCoreApplication>
#include <QDir>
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
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

QString suite_root()
{
    const QString overridden = environment("OVRIN_ROOT");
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
    const QString profile = environment("USERPROFILE");
    if (!profile.isEmpty())
        return profile;
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(QDir::homePath());
#else
    const QString home = environment("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
#endif
}

QString desktop_folder()
{
    return join(user_profile(), QStringLiteral("Desktop"));
}

QString program_code_folder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString resource_path(const QString &relative_name)
{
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
