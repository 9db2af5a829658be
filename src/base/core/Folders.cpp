#include "core/Folders.h"

#include "core/FilePath.h"

#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace Folders {

Result<> make_path(const QString &folder)
{
    const QFileInfo existing(folder);
    if (existing.exists() && !existing.isDir())
        return Error(QStringLiteral("a file with that name is already there"));
    std::error_code error;
    std::filesystem::create_directories(FilePath::to_fs(folder), error);
    if (error)
        return Error(QString::fromLocal8Bit(error.message().c_str()));
    return {};
}

}  // namespace Folders
