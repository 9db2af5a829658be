#include "core/Folders.h"

#include "core/FilePath.h"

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
    std::error_code error;
    std::filesystem::create_directories(FilePath::to_fs(folder), error);
    if (!error)
        return true;
    *reason = QString::fromLocal8Bit(error.message().c_str());
    return false;
}

}  // namespace Folders
