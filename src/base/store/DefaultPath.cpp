/*
 * Keeps the watch folder as local 8-bit text in a file in the program folder. load_default_path
 * first makes sure the folder exists, seeds a missing file with the Desktop folder through
 * save_default_path, and then reads the file back. save_default_path writes through AtomicFile, so
 * a failed save leaves the earlier text in place.
 */
#include "store/DefaultPath.h"

#include "core/DiagnosticLog.h"
#include "core/Folders.h"
#include "core/Locations.h"
#include "store/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

namespace DefaultPath {

QString load_default_path()
{
    const QString folder = Locations::directory_path();
    const Result<> made = Folders::make_path(folder);
    if (!made.ok())
        throw FolderError(QStringLiteral("Cannot create the folder %1: %2").arg(folder, made.error().text()));

    const QString file_name = Locations::default_path_file();
    // If this seeding write fails, the open below fails too, and the Desktop folder is returned.
    if (!QFileInfo(file_name).isFile())
        save_default_path(Locations::desktop_folder());

    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly)) {
        DiagnosticLog::print(QStringLiteral("Error loading default path: ") + file.errorString());
        return Locations::desktop_folder();
    }
    const QByteArray content = file.readAll();
    // readAll can stop part-way on an error, and this check keeps a truncated path from being
    // returned.
    if (file.error() != QFileDevice::NoError) {
        DiagnosticLog::print(QStringLiteral("Error loading default path: ") + file.errorString());
        return Locations::desktop_folder();
    }
    // trimmed drops a trailing newline or spaces that a hand-edited file may carry.
    return QString::fromLocal8Bit(content).trimmed();
}

void save_default_path(const QString &path)
{
    const Result<> written = AtomicFile::write(Locations::default_path_file(), path.toLocal8Bit());
    if (!written.ok())
        DiagnosticLog::print(QStringLiteral("Error saving default path: ") + written.error().text());
}

}  // namespace DefaultPath
