#include "sorting/EditorMarkers.h"

#include <filesystem>

namespace EditorMarkers {

QStringList marker_names(const QString &file_name)
{
    QStringList names{QStringLiteral(".~lock.%1#").arg(file_name), QStringLiteral("~$%1").arg(file_name)};
    if (file_name.size() > 2)
        names << QStringLiteral("~$%1").arg(file_name.mid(2));
    for (const char *swap : {"swp", "swo", "swx"})
        names << QStringLiteral(".%1.%2").arg(file_name, QLatin1String(swap));
    names << QStringLiteral(".#%1").arg(file_name);
    return names;
}

bool is_open_in_editor(const Path &path)
{
    const Path folder = path.parent();
    const QString file_name = path.file_name().text();
    for (const QString &marker : marker_names(file_name)) {
        if (marker == file_name)  // "~$x" over its own first two characters
            continue;
        std::error_code failure;
        // The link itself counts: emacs's marker points at no file.
        if (std::filesystem::exists(
                std::filesystem::symlink_status(folder.join(Path::from_text(marker)).fs(), failure)))
            return true;
    }
    return false;
}

}  // namespace EditorMarkers
