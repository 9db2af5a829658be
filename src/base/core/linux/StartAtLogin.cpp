/*
 * Turns starting at login on and off on Linux through a desktop entry in the autostart folder
 * under the user's writable generic config location. enabled reads that entry back as an INI file.
 * set_enabled either deletes it or writes it whole, with an Exec line that starts the program's
 * own path with --tray.
 */
#include "core/StartAtLogin.h"

#include "core/Folders.h"
#include "store/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace StartAtLogin {

namespace {

QString entry_file()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The file name is fixed, so enabling twice rewrites one entry rather than adding a second.
    return QDir(folder).filePath(QStringLiteral("autostart/com.ovrin.Pindle.desktop"));
}

// The program's path as the Exec key takes it: quoted, with the characters that quoting reserves
// escaped, and a percent sign doubled, since the key knows field codes.
QString exec_of(const QString &program)
{
    QString quoted;
    // Example: /opt/a$b/pindle becomes "/opt/a\$b/pindle". A path holding 50% becomes …50%%… once
    // the percent sign is doubled after the escaping.
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted.replace(QLatin1Char('%'), QStringLiteral("%%")) + QLatin1Char('"');
}

}  // namespace

bool enabled()
{
    if (!QFile::exists(entry_file()))
        return false;
    // A desktop's own start-up settings switch an entry off without removing it.
    QSettings entry(entry_file(), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    // A missing key reads as an empty string. So only an explicit Hidden=true or
    // X-GNOME-Autostart-enabled=false reports the entry as off.
    return entry.value(QStringLiteral("Hidden")).toString() != QLatin1String("true")
        && entry.value(QStringLiteral("X-GNOME-Autostart-enabled")).toString() != QLatin1String("false");
}

Result<> set_enabled(bool on)
{
    const QString file = entry_file();
    if (!on) {
        QFile entry(file);
        // Disabling when no entry exists succeeds; only a failed removal of an existing file is an
        // error.
        if (entry.exists() && !entry.remove())
            return Error(entry.errorString());
        return {};
    }
    // On a fresh account the autostart folder may not exist yet, so it is made before the write,
    // and its failure is returned unchanged.
    const Result<> folder = Folders::make_path(QFileInfo(file).path());
    if (!folder.ok())
        return folder;
    const QString content = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=OVRIN:Pindle\n"
                                           "Comment=Keeps one folder tidy by your sorting rules\n"
                                           "Exec=%1 --tray\n"
                                           "Icon=com.ovrin.Pindle\n"
                                           "Terminal=false\n"
                                           "X-GNOME-Autostart-enabled=true\n")
                                .arg(exec_of(QCoreApplication::applicationFilePath()));
    // The new content replaces any earlier entry, including one switched off by Hidden or
    // X-GNOME-Autostart-enabled=false. Since it sets neither of those, enabling turns such an
    // entry back on.
    return AtomicFile::write(file, content.toUtf8());
}

}  // namespace StartAtLogin
