/*
 * Turns starting at login on and off on Windows through a value in the current user's Run key of
 * the registry. The value holds the quoted program path followed by --tray, and enabled only asks
 * whether it exists.
 */
#include "core/StartAtLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace StartAtLogin {

namespace {

const QString kRunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kValue = QStringLiteral("OVRIN Pindle");

}  // namespace

bool enabled()
{
    return QSettings(kRunKey, QSettings::NativeFormat).contains(kValue);
}

Result<> set_enabled(bool on)
{
    QSettings run(kRunKey, QSettings::NativeFormat);
    if (on)
        run.setValue(kValue,
                     QLatin1Char('"') + QDir::toNativeSeparators(QCoreApplication::applicationFilePath())
                         + QStringLiteral("\" --tray"));
    else
        run.remove(kValue);
    // sync forces the write now, so that status reports whether the registry took it before the
    // result is returned.
    run.sync();
    if (run.status() != QSettings::NoError)
        return Error(QStringLiteral("the Run key of the registry cannot be written"));
    return {};
}

}  // namespace StartAtLogin
