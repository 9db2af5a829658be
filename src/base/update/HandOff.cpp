/*
 * Names the files of an update in the update folder and hands the replacement over to a separate
 * updater program. The archive and the new executable are placed in updates_dir. The new
 * executable takes the installed one's file name, which start_updater passes on. start_updater
 * copies the updater out of the code folder and starts that copy detached, with the installed and
 * new paths.
 */
#include "update/HandOff.h"

#include "core/Config.h"
#include "core/Locations.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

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
    // The name changes once a second, so two starts within the same second share one archive name.
    QString name = Config::instance().program_name + QStringLiteral("_update_")
        + start.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".zip");
#ifdef Q_OS_WIN
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
#endif
    return Locations::join(Locations::updates_dir(), name);
}

QString running_executable()
{
    // With links followed; canonicalFilePath gives an empty string when the file no longer exists.
    return QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
}

bool can_replace(const QString &installed)
{
    // A trial file says what permissions alone don't: ACLs, a read-only mount, an immutable folder.
    QTemporaryFile trial(Locations::join(QFileInfo(installed).path(), QStringLiteral(".pindle-update-XXXXXX")));
    // The trial file is removed when it goes out of scope; only whether it could be created
    // matters.
    return trial.open();
}

QString executable_name(const QString &path)
{
    // Either separator ends a component: "C:\apps\tool.exe" and "/opt/tool" give "tool.exe" and
    // "tool".
    return path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
}

QString new_executable_path(const QString &installed)
{
    return Locations::join(Locations::updates_dir(), executable_name(installed));
}

QString installed_updater()
{
    return Locations::join(Locations::program_code_folder(), kUpdaterName);
}

QString updater_copy()
{
    return Locations::join(Locations::updates_dir(), kUpdaterName);
}

Result<> start_updater(const QString &installed)
{
    QFile updater(installed_updater());
    if (!updater.exists())
        return Error(QStringLiteral("The updater program %1 is missing.").arg(updater.fileName()));
    // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
    if (QFile::exists(updater_copy()) && !QFile::remove(updater_copy()))
        return Error(QStringLiteral("Cannot replace %1.").arg(updater_copy()));
    // The copy keeps the updater's permissions, so it can be run.
    if (!updater.copy(updater_copy()))
        return Error(
            QStringLiteral("Cannot copy the updater program to %1: %2").arg(updater_copy(), updater.errorString()));

    QProcess process;
    process.setProgram(updater_copy());
    process.setArguments({installed, new_executable_path(installed)});
    // Detached, the updater outlives this program and is not waited for.
    if (!process.startDetached())
        return Error(
            QStringLiteral("Cannot start the updater program %1: %2").arg(updater_copy(), process.errorString()));
    return {};
}

}  // namespace HandOff
