/*
 * Creates a folder and any missing parents, and sets reason to the cause when it cannot; reason
 * must not be null.
 */
#include "app/Folders.h"

#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace Folders {

bool make_path(const QString &folder, QString *reason)
{
    const QFileInfo existing(folder);
    if (existing.exists() && !existing.isDir()) {
        *reason = QStringLiteral("a file with that name is already there");
        return false;
    }
#ifdef Q_OS_WIN
    const std::filesystem::path native(folder.toStdWString());
#else
    const std::filesystem::path native(folder.toLocal8Bit().toStdString());
#endif
    std::error_code error;
    std::filesystem::create_directories(native, error);
    // A folder that already exists also leaves no error, so the call succeeds.
    if (!error)
        return true;
    *reason = QString::fromLocal8Bit(error.message().c_str());
    return false;
}

}  // namespace Folders
