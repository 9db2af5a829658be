/*
 * Works out the update file paths in the updates folder and hands the running program over to the
 * updater. The installed updater is copied into the updates folder and started detached from
 * there, with two arguments: the program's executable location and the path of the new executable.
 */
#include "update/HandOff.h"

#include "app/Config.h"
#include "app/Locations.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace HandOff {

namespace {
#ifdef Q_OS_WIN
const QString kUpdaterName = QStringLiteral("updater.exe");
#else
const QString kUpdaterName = QStringLiteral("updater");
#endif
}  // namespace

QString archive_path(const QDateTime &start)
{
    // The name is the program name, "_update_", the start time as year, month, day, then hour,
    // minute and second digits, and ".zip".
    QString name = Config::instance().program_name + QStringLiteral("_update_")
        + start.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".zip");
#ifdef Q_OS_WIN
    // Colons are not allowed in Windows file names; the time format has none, so only a colon in
    // the program name is affected.
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
#endif
    return Locations::join(Locations::updates_dir(), name);
}

QString executable_name(const QString &exe_location)
{
    // Keeps the text after the last slash or backslash, so "C:\App\tool.exe" gives "tool.exe"; a
    // text without separators is returned whole.
    return exe_location.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
}

QString new_executable_path(const QString &exe_location)
{
    return Locations::join(Locations::updates_dir(), executable_name(exe_location));
}

QString installed_updater()
{
    return Locations::join(Locations::program_code_folder(), kUpdaterName);
}

QString updater_copy()
{
    return Locations::join(Locations::updates_dir(), kUpdaterName);
}

QString start_updater(const QString &exe_location)
{
    QFile updater(installed_updater());
    if (!updater.exists())
        return QStringLiteral("The updater program %1 is missing.").arg(updater.fileName());
    // Any earlier copy is removed first, because QFile::copy does not overwrite an existing file.
    if (QFile::exists(updater_copy()) && !QFile::remove(updater_copy()))
        return QStringLiteral("Cannot replace %1.").arg(updater_copy());
    // The copy keeps the updater's permissions, so it can be run.
    if (!updater.copy(updater_copy()))
        return QStringLiteral("Cannot copy the updater program to %1: %2").arg(updater_copy(), updater.errorString());

    QProcess process;
    process.setProgram(updater_copy());
    process.setArguments({exe_location, new_executable_path(exe_location)});
    // startDetached lets the updater outlive this program; an empty return means it was started.
    if (!process.startDetached())
        return QStringLiteral("Cannot start the updater program %1: %2").arg(updater_copy(), process.errorString());
    return QString();
}

}  // namespace HandOff
