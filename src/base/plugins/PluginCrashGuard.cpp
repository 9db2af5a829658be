#include "plugins/PluginCrashGuard.h"

#include "core/DiagnosticLog.h"
#include "core/FilePath.h"
#include "core/Locations.h"

#include <QFile>

PluginCrashGuard::PluginCrashGuard(const QString &file_name)
{
    // Written through to the file system before the plug-in's code runs: a crash ends the process,
    // not the system, so no flush to the disk is needed for the next start to find it.
    QFile marker(marker_file());
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) || marker.write(file_name.toUtf8()) < 0)
        DiagnosticLog::error(QStringLiteral("Cannot write the plug-in marker %1: %2")
                                 .arg(FilePath::shown(marker_file()), marker.errorString()));
}

PluginCrashGuard::~PluginCrashGuard()
{
    QFile::remove(marker_file());
}

std::optional<QString> PluginCrashGuard::take_crash_mark()
{
    QFile marker(marker_file());
    if (!marker.exists())
        return std::nullopt;
    QString file_name;
    if (marker.open(QIODevice::ReadOnly))
        file_name = QString::fromUtf8(marker.readAll());
    marker.close();
    if (!marker.remove())
        DiagnosticLog::error(QStringLiteral("Cannot remove the plug-in marker %1: %2")
                                 .arg(FilePath::shown(marker_file()), marker.errorString()));
    return file_name.isEmpty() ? QStringLiteral("(unknown)") : file_name;
}

QString PluginCrashGuard::crash_text(const QString &file_name)
{
    return QStringLiteral("Plug-in %1 ended the program; plug-ins are off until the next start.")
        .arg(FilePath::shown(file_name));
}

QString PluginCrashGuard::marker_file()
{
    return Locations::join(Locations::directory_path(), QStringLiteral("plugin_running"));
}
